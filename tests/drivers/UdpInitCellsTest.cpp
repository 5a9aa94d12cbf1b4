/*
 * Checks how the driver's init cells become UDP settings: cell 0 holds a pointer to the address
 * text, cell 1 the port and cell 2 the time-out, where 0 selects 100 ms. Each row changes a cell
 * or two and expects a code and the resulting time-out.
 */
#include "drivers/core/UdpInitCells.h"

#include "drivers/core/DriverCodes.h"

#include <gtest/gtest.h>

#include <array>

using namespace drivers;

namespace {

TEST(UdpInitCells, ChecksEveryCell) {
    const char* loopback = "127.0.0.1";
    // Stores just the pointer, so the text must outlive the cells; string literals do. The other
    // 13 cells stay zero.
    auto cells = [&](const char* text, intptr_t port, intptr_t timeout) {
        std::array<intptr_t, 16> c{};
        c[0] = reinterpret_cast<intptr_t>(text);
        c[1] = port;
        c[2] = timeout;
        return c;
    };
    struct Case {
        std::array<intptr_t, 16> cells;
        uint32_t expected;
        uint32_t timeoutMs;
    };
    // Cut to 16 bits, 65536 would turn into 0 and -1 into 65535, so the range has to be checked on
    // the full cell.
    const Case cases[] = {
        {cells(loopback, 5000, 0), kOk, 100},
        {cells(loopback, 65535, 65535), kOk, 65535},
        {cells(loopback, 1, 1), kOk, 1},
        {cells(nullptr, 5000, 0), kNullPointer, 0},
        {cells("127.0.0.300", 5000, 0), kBadIpAddress, 0},
        // Addresses that name no single converter.
        {cells("0.0.0.0", 5000, 0), kUnspecifiedIpAddress, 0},
        {cells("255.255.255.255", 5000, 0), kBroadcastIpAddress, 0},
        {cells("224.0.0.1", 5000, 0), kMulticastIpAddress, 0},
        {cells("239.255.255.255", 5000, 0), kMulticastIpAddress, 0},
        {cells("223.255.255.255", 5000, 0), kOk, 100},
        {cells("240.0.0.1", 5000, 0), kOk, 100},
        {cells("0.0.0.1", 5000, 0), kOk, 100},
        {cells(loopback, 0, 0), kBadUdpPort, 0},
        {cells(loopback, 65536, 0), kBadUdpPort, 0},
        {cells(loopback, -1, 0), kBadUdpPort, 0},
        {cells(loopback, 5000, 65536), kBadUdpTimeout, 0},
        {cells(loopback, 5000, -1), kBadUdpTimeout, 0},
    };
    for (const Case& c : cases) {
        UdpSettings settings;
        // Rows that fail expect 0 again, which shows that a refused time-out is not stored.
        settings.timeoutMs = 0;
        EXPECT_EQ(ReadUdpInitCells(c.cells.data(), settings), c.expected)
            << (c.cells[0] != 0 ? reinterpret_cast<const char*>(c.cells[0]) : "(null)") << " "
            << c.cells[1] << " " << c.cells[2];
        EXPECT_EQ(settings.timeoutMs, c.timeoutMs);
    }
    UdpSettings settings;
    EXPECT_EQ(ReadUdpInitCells(nullptr, settings), kNullPointer);
    ASSERT_EQ(ReadUdpInitCells(cells(loopback, 5000, 0).data(), settings), kOk);
    // The address is kept as a number in host order, with 127 in the top byte.
    EXPECT_EQ(settings.peer.address, 0x7F000001u);
    EXPECT_EQ(settings.peer.port, 5000);
}

} // namespace
