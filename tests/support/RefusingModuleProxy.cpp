/*
 * Relays datagrams between a client and the simulator on a thread of its own, and answers writes
 * of the refused register itself. The constructor sets up both sockets before it starts the
 * thread; if a step fails, the port stays 0, Ok() is false and no thread runs. Requests go from
 * the front socket to the back one, answers the other way.
 */
#include "tests/support/RefusingModuleProxy.h"

#include "protocol/Frame.h"
#include "protocol/ModuleCommands.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace testsupport {

namespace {

sockaddr_in Loopback(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

RefusingModuleProxy::RefusingModuleProxy(uint16_t simulatorPort, uint8_t refusedRegister)
    : front_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      back_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), refused_(refusedRegister) {
    // Port 0 lets the system choose a free port; getsockname then writes the chosen one back into
    // this variable.
    sockaddr_in any = Loopback(0);
    sockaddr_in simulator = Loopback(simulatorPort);
    socklen_t size = sizeof any;
    if (!front_.Valid() || !back_.Valid() ||
        ::bind(front_.Get(), reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
        ::getsockname(front_.Get(), reinterpret_cast<sockaddr*>(&any), &size) != 0 ||
        ::connect(back_.Get(), reinterpret_cast<const sockaddr*>(&simulator), sizeof simulator) !=
            0) {
        return;
    }
    // Set before the thread starts and not changed afterwards, so Port() needs no lock.
    port_ = ntohs(any.sin_port);
    thread_ = std::thread([this] { Run(); });
}

RefusingModuleProxy::~RefusingModuleProxy() {
    // An idle loop sees the flag within one poll time-out, 50 ms. The join comes before the
    // members are destroyed, so the sockets outlive their last use.
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RefusingModuleProxy::Run() {
    // One client at a time: answers go back to whoever sent the last request.
    sockaddr_in client{};
    socklen_t clientSize = sizeof client;
    while (!stop_) {
        pollfd ready[2] = {{front_.Get(), POLLIN, 0}, {back_.Get(), POLLIN, 0}};
        // A time-out and a failed poll both lead back to the test of the stop flag.
        if (::poll(ready, 2, 50) <= 0) {
            continue;
        }
        uint8_t bytes[512];
        if ((ready[0].revents & POLLIN) != 0) {
            clientSize = sizeof client;
            const ssize_t got = ::recvfrom(front_.Get(), bytes, sizeof bytes, 0,
                                           reinterpret_cast<sockaddr*>(&client), &clientSize);
            protocol::RequestFrame request;
            // With register 7 refused, a register write with 7 in d[1] is answered here; one with
            // 8, any other command and bytes that do not decode go on to the simulator unchanged.
            if (got > 0 &&
                protocol::DecodeRequest(bytes, static_cast<std::size_t>(got), request) ==
                    protocol::FrameError::None &&
                request.command == protocol::kCmdRegisterWrite && request.d[1] == refused_) {
                // Counted before the answer is sent, so a client that has its answer already finds
                // it in Refusals().
                ++refusals_;
                protocol::AnswerFrame answer;
                answer.address = request.address;
                answer.sequence = request.sequence;
                answer.status = protocol::kModuleValueRefused;
                answer.d = request.d;
                const protocol::AnswerBytes encoded = protocol::EncodeAnswer(answer);
                ::sendto(front_.Get(), encoded.data(), encoded.size(), 0,
                         reinterpret_cast<const sockaddr*>(&client), clientSize);
            } else if (got > 0) {
                ::send(back_.Get(), bytes, static_cast<std::size_t>(got), 0);
            }
        }
        if ((ready[1].revents & POLLIN) != 0) {
            // The back socket is connected, so it takes datagrams from the simulator's address
            // only.
            const ssize_t got = ::recv(back_.Get(), bytes, sizeof bytes, 0);
            if (got > 0 && clientSize != 0) {
                ::sendto(front_.Get(), bytes, static_cast<std::size_t>(got), 0,
                         reinterpret_cast<const sockaddr*>(&client), clientSize);
            }
        }
    }
}

} // namespace testsupport
