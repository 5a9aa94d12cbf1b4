#include "bench/BareUdpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

BareUdpClient::BareUdpClient(uint16_t port, const Request& request)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    open_ = socket_.Valid() &&
            ::connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
    for (int sequence = 0; sequence < 256; ++sequence) {
        protocol::RequestFrame frame;
        frame.address = request.address;
        frame.sequence = static_cast<uint8_t>(sequence);
        frame.command = request.command;
        frame.index = request.index;
        frame.d = request.d;
        frames_[static_cast<std::size_t>(sequence)] = protocol::EncodeRequest(frame);
    }
}

bool BareUdpClient::Exchange(std::string& error) {
    const protocol::RequestBytes& request = frames_[sequence_];
    uint8_t answer[64];
    if (::send(socket_.Get(), request.data(), request.size(), 0) !=
            static_cast<ssize_t>(request.size()) ||
        ::recv(socket_.Get(), answer, sizeof answer, 0) !=
            static_cast<ssize_t>(protocol::kAnswerSize) ||
        answer[2] != request[2]) {
        error = "bare UDP exchange failed or got another request's answer";
        return false;
    }
    ++sequence_;
    return true;
}
