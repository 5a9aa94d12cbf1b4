/*
 * Sends real datagrams between sockets on the loopback address and compares what arrives: the
 * bytes, the size, and the sender's address and port. The sockets are mostly opened by one helper,
 * which lets the system choose the port and sets a five-second limit on waiting, so a lost
 * datagram fails a test instead of hanging it. A receive reports three things apart: whether a
 * datagram came, how long it was, and an error text. That is how an empty datagram is told from
 * silence, and silence from a failure.
 */
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Port 0 asks the system for a free port, so tests running side by side do not compete for one.
// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and cannot stand in a function
// that returns a socket.
platform::UdpSocket OpenLoopback() {
    platform::UdpSocket socket;
    std::string error;
    EXPECT_TRUE(socket.Open("127.0.0.1", 0, error)) << error;
    socket.SetReceiveTimeout(5000);
    return socket;
}

TEST(UdpSocket, BindsAFreePortAndCarriesDatagramsBothWays) {
    platform::UdpSocket a = OpenLoopback();
    platform::UdpSocket b = OpenLoopback();
    ASSERT_NE(a.Port(), 0);
    ASSERT_NE(b.Port(), 0);
    EXPECT_NE(a.Port(), b.Port());

    const std::vector<uint8_t> request = {0x55, 0x01, 0x02, 0x00, 0xFF};
    ASSERT_TRUE(a.SendTo(request.data(), request.size(), platform::Loopback(b.Port())));
    std::array<uint8_t, 64> buffer{};
    platform::UdpPeer from;
    platform::UdpReceived got = b.Receive(buffer.data(), buffer.size(), from, true);
    ASSERT_TRUE(got.came) << got.error;
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + got.size), request);
    EXPECT_EQ(from.address, kLoopback);
    EXPECT_EQ(from.port, a.Port());

    // The answer goes back to where the request came from.
    const std::vector<uint8_t> answer = {0xAA, 0x42};
    // The peer filled in by Receive is used unchanged as the destination, so its address and port
    // must be in the form SendTo takes.
    ASSERT_TRUE(b.SendTo(answer.data(), answer.size(), from));
    got = a.Receive(buffer.data(), buffer.size(), from, true);
    ASSERT_TRUE(got.came) << got.error;
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + got.size), answer);
    EXPECT_EQ(from.port, b.Port());
}

TEST(UdpSocket, TellsNothingCameFromAnEmptyDatagramAndCutsALongOne) {
    platform::UdpSocket socket = OpenLoopback();
    platform::UdpSocket peer = OpenLoopback();
    std::array<uint8_t, 4> buffer{};
    platform::UdpPeer from;

    // Silence is no error: with the last argument false, and below with true and an expired
    // timeout, came is false and the error text stays empty.
    platform::UdpReceived got = socket.Receive(buffer.data(), buffer.size(), from, false);
    EXPECT_FALSE(got.came);
    EXPECT_EQ(got.error, "");
    // This wait is meant to run out, so it is kept short; the long limit is restored before the
    // next datagram is expected.
    socket.SetReceiveTimeout(20);
    got = socket.Receive(buffer.data(), buffer.size(), from, true);
    EXPECT_FALSE(got.came);
    EXPECT_EQ(got.error, "");

    // Nudge: an empty datagram to itself, which ends a waiting receive.
    socket.SetReceiveTimeout(5000);
    socket.Nudge();
    got = socket.Receive(buffer.data(), buffer.size(), from, true);
    EXPECT_TRUE(got.came) << got.error;
    EXPECT_EQ(got.size, 0u);

    // A datagram longer than the buffer gives its start, as a frame too long for its kind.
    const std::vector<uint8_t> longer = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_TRUE(peer.SendTo(longer.data(), longer.size(), platform::Loopback(socket.Port())));
    got = socket.Receive(buffer.data(), buffer.size(), from, true);
    ASSERT_TRUE(got.came) << got.error;
    // The size counts the bytes stored, 4, not the 9 that were sent.
    EXPECT_EQ(got.size, buffer.size());
    EXPECT_EQ(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(from.port, peer.Port());
}

// A peer that went away must not break the socket: the next datagram is still received (Windows
// reports the peer's port unreachable to the next receive unless told not to).
TEST(UdpSocket, APeerThatWentAwayDoesNotFailTheNextReceive) {
    platform::UdpSocket socket = OpenLoopback();
    uint16_t gone = 0;
    {
        // The inner scope closes this socket at its end, which leaves a port number that was in
        // use a moment ago.
        platform::UdpSocket closed = OpenLoopback();
        gone = closed.Port();
    }
    const uint8_t byte = 7;
    // The result is ignored on purpose: only the effect on the following receive matters.
    socket.SendTo(&byte, 1, platform::Loopback(gone));
    platform::UdpSocket peer = OpenLoopback();
    ASSERT_TRUE(peer.SendTo(&byte, 1, platform::Loopback(socket.Port())));
    std::array<uint8_t, 8> buffer{};
    platform::UdpPeer from;
    const platform::UdpReceived got = socket.Receive(buffer.data(), buffer.size(), from, true);
    EXPECT_TRUE(got.came) << got.error;
    EXPECT_EQ(got.size, 1u);
}

TEST(UdpSocket, RefusesABadAddressAndAPortInUse) {
    // Must stay open through the loop, because the last case asks for the port it holds.
    platform::UdpSocket taken = OpenLoopback();
    struct Case {
        std::string address;
        uint16_t port;
        std::string mention;
    };
    const Case cases[] = {
        {"localhost", 0, "not an IPv4 address: localhost"},
        {"127.0.0.256", 0, "not an IPv4 address"},
        {"", 0, "not an IPv4 address"},
        {"127.0.0.1", taken.Port(), "UDP 127.0.0.1:" + std::to_string(taken.Port())},
    };
    for (const Case& c : cases) {
        platform::UdpSocket socket;
        std::string error;
        EXPECT_FALSE(socket.Open(c.address, c.port, error)) << c.address;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
        // A failed open leaves the socket closed, with port 0.
        EXPECT_FALSE(socket.IsOpen());
        EXPECT_EQ(socket.Port(), 0);
    }
}

} // namespace
