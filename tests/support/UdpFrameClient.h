#pragma once
// A UDP socket connected to a module (a simulator) on 127.0.0.1, sending the module's frames
// with nothing around them: the least a client can do, for tests of the peer and as the floor
// that benchmarks compare the drivers with.

#include "platform/FileDescriptor.h"
#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class UdpFrameClient {
public:
    explicit UdpFrameClient(uint16_t port);

    // From now on a wait lasts its time-out to the millisecond: poll with the time left, then a
    // receive that does not wait. A floor of time-outs (a scan's silent addresses) needs it: the
    // socket's receive time-out that the exchange's floor waits under is rounded up to the
    // kernel's tick.
    void KeepExactTimeouts() { exactTimeouts_ = true; }

    // The socket was made and connected.
    bool Ok() const { return connected_; }

    // Whole datagrams only: false when the socket took less or nothing.
    bool Send(const uint8_t* bytes, std::size_t size);
    bool Send(const protocol::RequestFrame& request);
    // One datagram that arrives within timeoutMs into buffer: its size, 0 when none came.
    std::size_t Receive(uint8_t* buffer, std::size_t size, int timeoutMs);
    // The same as a vector, empty when none came.
    std::vector<uint8_t> Receive(int timeoutMs);
    // Sends request and waits up to timeoutMs, from the sending, for its answer (its address and
    // sequence number, a sound CRC), discarding any other datagram.
    bool Exchange(const protocol::RequestFrame& request, int timeoutMs,
                  protocol::AnswerFrame* answer = nullptr);

private:
    platform::FileDescriptor socket_;
    bool connected_ = false;
    int receiveTimeoutMs_ = 0; // the socket's SO_RCVTIMEO; 0 = none set (blocks for ever)
    bool exactTimeouts_ = false;
};

} // namespace testsupport
