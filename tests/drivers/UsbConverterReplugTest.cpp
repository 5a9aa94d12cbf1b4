// A USB converter unplugged and plugged in again while the tool runs: the tool's "Inicializace
// připojení" calls Done and then Init, which must find the converter again under its new number.
// Pseudo-terminals stand for the converter: closing the master hangs the line up (EIO), as an
// unplug does.

#include "drivers/core/DeviceMapping.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/DriverEntries.h"
#include "drivers/core/SerialTransport.h"

#include "FakeDevTree.h"
#include "PeerThread.h"
#include "PseudoTerminal.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <array>

using namespace drivers;
using namespace drivertest;

namespace {

using Block = std::array<uint32_t, RT417_BLOCK_CELLS>;

constexpr const char* kStableName = "usb-RT417_KS-1418_0042-if00-port0";

// One command 200 answered on the given line; the answer's D0 comes back in the status cell.
uint32_t SendAnswered(uint32_t handle, PseudoTerminal& line, uint8_t d0, uint32_t& status) {
    Block request{};
    request[0] = 1;
    request[1] = 200;
    Block answer{};
    uint32_t result = 0;
    PeerThread peer([&] {
        protocol::RequestBytes r;
        if (line.ReadRequest(r, 2000)) {
            line.Write(AnswerTo(r, {0, {d0, 0, 0, 0, 0}}));
        }
    });
    return SendRequest(handle, request.data(), answer.data(), &status, &result);
}

TEST(UsbConverterReplug, InitAfterDoneFindsTheConverterUnderItsNewNumber) {
    FakeDevTree tree;
    const auto openConverter = [&tree](std::unique_ptr<Transport>& transport) {
        return OpenSerialDevice(UsbConverterDevice(tree.Dev()), transport);
    };
    const auto openSlowly = [&](uint32_t& handle) {
        const uint32_t code = InitLink(&handle, openConverter);
        // 600 Bd leaves the answering thread time enough on a loaded machine.
        return code == kOk ? SetLinkConfig(handle, 600, 100, 2) : code;
    };

    PseudoTerminal first;
    tree.NodeFor("ttyUSB0", first.SlavePath());
    tree.StableName(kStableName, "ttyUSB0");
    uint32_t handle = 0;
    ASSERT_EQ(openSlowly(handle), kOk);
    uint32_t status = 0;
    EXPECT_EQ(SendAnswered(handle, first, 0x11, status), kOk);
    EXPECT_EQ(status, 0x11u);

    // Unplugged: the line hangs up and its node goes, leaving the stable name dangling.
    first.CloseMaster();
    tree.Remove("ttyUSB0");
    Block request{};
    Block answer{};
    uint32_t result = 0;
    EXPECT_EQ(SendRequest(handle, request.data(), answer.data(), &status, &result), kDeviceLost);
    EXPECT_EQ(CloseLink(&handle), kOk);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(openSlowly(handle), kNoUsbConverter);
    EXPECT_EQ(handle, 0u);

    // Plugged in again; the old number is still held, so the kernel gives the next one.
    PseudoTerminal second;
    tree.NodeFor("ttyUSB1", second.SlavePath());
    tree.StableName(kStableName, "ttyUSB1");
    ASSERT_EQ(openSlowly(handle), kOk);
    EXPECT_EQ(SendAnswered(handle, second, 0x22, status), kOk);
    EXPECT_EQ(status, 0x22u);
    EXPECT_EQ(CloseLink(&handle), kOk);
}

} // namespace
