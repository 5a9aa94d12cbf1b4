#pragma once
// A UDP socket on IPv4: bound to an address and port, datagrams sent to and received from peers.

#include "platform/Waitable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// An IPv4 peer, address and port in host byte order.
struct UdpPeer {
    uint32_t address = 0;
    uint16_t port = 0;
};

// 127.0.0.1 at port.
inline UdpPeer Loopback(uint16_t port) {
    return {0x7F000001u, port};
}

// What a Receive brought.
struct UdpReceived {
    bool came = false;    // a datagram was taken (it may be empty)
    std::size_t size = 0; // its length, at most the buffer's (a longer one is cut)
    std::string error;    // the socket failed: why; empty when nothing came in time
};

class UdpSocket {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to a dotted IPv4 address and port (0: the system picks one); a socket open before is
    // closed first. False with the reason.
    bool Open(const std::string& address, uint16_t port, std::string& error);
    bool IsOpen() const;
    // The port it is bound to, 0 when not open.
    uint16_t Port() const;

    // How long a waiting Receive waits at most (at least 1 ms).
    void SetReceiveTimeout(int milliseconds);

    // One datagram: at once (wait false) or within the receive time-out; from receives the sender.
    UdpReceived Receive(uint8_t* buffer, std::size_t capacity, UdpPeer& from, bool wait);
    // Whether the datagram went out whole.
    bool SendTo(const uint8_t* bytes, std::size_t size, const UdpPeer& to);
    // Sends an empty datagram to this very socket, to end a waiting Receive on another thread.
    void Nudge();

    // For InputWait: readable when a datagram is waiting.
    Waitable WaitHandle() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
