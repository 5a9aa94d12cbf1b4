/*
 * Waits on several inputs at once, real loopback UDP sockets and a stop event, and checks which of
 * them ended the wait. Add gives the slot number that Ready is asked about after a Wait. Wait
 * returns true on a time-out too, so its result alone does not tell whether an input is ready.
 */
#include "platform/InputWait.h"
#include "platform/StopEvent.h"
#include "platform/UdpSocket.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Port 0 lets the system pick a free port, so tests running side by side do not collide; Port()
// tells the sender which one it was.
platform::UdpSocket OpenLoopback() {
    platform::UdpSocket socket;
    std::string error;
    EXPECT_TRUE(socket.Open("127.0.0.1", 0, error)) << error;
    return socket;
}

TEST(InputWait, ReturnsOnTheInputThatIsReadyOrOnItsTimeOut) {
    platform::UdpSocket first = OpenLoopback();
    platform::UdpSocket second = OpenLoopback();
    platform::StopEvent stop;
    ASSERT_TRUE(stop.Valid());
    platform::InputWait inputs;
    const std::size_t stopSlot = inputs.Add(stop.WaitHandle());
    const std::size_t firstSlot = inputs.Add(first.WaitHandle());
    const std::size_t secondSlot = inputs.Add(second.WaitHandle());
    std::string error;

    ASSERT_TRUE(inputs.Wait(20ms, error)) << error;
    EXPECT_FALSE(inputs.Ready(stopSlot) || inputs.Ready(firstSlot) || inputs.Ready(secondSlot));

    const uint8_t byte = 1;
    ASSERT_TRUE(first.SendTo(&byte, 1, platform::Loopback(second.Port())));
    // The ten seconds are just an upper bound, as the datagram ends the wait when it arrives.
    ASSERT_TRUE(inputs.Wait(10s, error)) << error;
    EXPECT_TRUE(inputs.Ready(secondSlot));
    EXPECT_FALSE(inputs.Ready(firstSlot));
    EXPECT_FALSE(inputs.Ready(stopSlot));

    // Still ready until it is read; once read, the wait times out again.
    ASSERT_TRUE(inputs.Wait(10s, error)) << error;
    EXPECT_TRUE(inputs.Ready(secondSlot));
    uint8_t buffer[8];
    platform::UdpPeer from;
    EXPECT_TRUE(second.Receive(buffer, sizeof buffer, from, false).came);
    ASSERT_TRUE(inputs.Wait(20ms, error)) << error;
    EXPECT_FALSE(inputs.Ready(secondSlot));
    EXPECT_FALSE(inputs.Ready(99)); // no such slot
}

TEST(StopEvent, RaisedFromAnotherThreadEndsAWaitAndStaysRaised) {
    platform::StopEvent stop;
    ASSERT_TRUE(stop.Valid());
    EXPECT_FALSE(stop.Raised());
    platform::UdpSocket socket = OpenLoopback();
    platform::InputWait inputs;
    const std::size_t socketSlot = inputs.Add(socket.WaitHandle());
    const std::size_t stopSlot = inputs.Add(stop.WaitHandle());

    std::thread raiser([&stop] {
        std::this_thread::sleep_for(50ms);
        stop.Raise();
    });
    std::string error;
    // A wait far longer than any test: only the event can end it in time.
    bool raised = false;
    // Allows for a wait that returns before the event is raised: up to three tries count before
    // the test fails.
    for (int i = 0; i < 3 && !raised; ++i) {
        ASSERT_TRUE(inputs.Wait(30s, error)) << error;
        raised = inputs.Ready(stopSlot);
    }
    raiser.join();
    EXPECT_TRUE(raised);
    EXPECT_FALSE(inputs.Ready(socketSlot));
    // The wait that saw the event did not use it up.
    EXPECT_TRUE(stop.Raised());

    stop.Raise(); // twice is once
    ASSERT_TRUE(inputs.Wait(30s, error)) << error;
    EXPECT_TRUE(inputs.Ready(stopSlot));
    EXPECT_TRUE(stop.Raised());
}

} // namespace
