// Fuzzes what a driver does with bytes from a module: the answer decoder and the serial line's
// resync over the same bytes. Input: address, sequence number, then the bytes on the line.

#include "protocol/AnswerScanner.h"
#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t address = data[0];
    const uint8_t sequence = data[1];
    const uint8_t* line = data + 2;
    const std::size_t lineSize = size - 2;

    protocol::AnswerFrame answer;
    if (protocol::DecodeAnswer(line, lineSize, address, sequence, answer) ==
        protocol::FrameError::None) {
        // An accepted answer is the one asked for, and exactly the frame it re-encodes to.
        if (answer.address != address || answer.sequence != sequence) {
            __builtin_trap();
        }
        const protocol::AnswerBytes again = protocol::EncodeAnswer(answer);
        for (std::size_t i = 0; i < again.size(); ++i) {
            if (again[i] != line[i]) {
                __builtin_trap();
            }
        }
    }

    protocol::RequestFrame request;
    request.address = address;
    request.sequence = sequence;
    protocol::AnswerScanner scanner(protocol::EncodeRequest(request));
    // Fed in pieces of growing size, so frames are split at every kind of boundary.
    std::size_t offset = 0;
    for (std::size_t piece = 1; offset < lineSize; ++piece) {
        const std::size_t count = piece < lineSize - offset ? piece : lineSize - offset;
        scanner.Feed(line + offset, count);
        offset += count;
        while (const auto found = scanner.TakeAnswer()) {
            if (found->address != address || found->sequence != sequence) {
                __builtin_trap();
            }
        }
    }
    scanner.DropPending();
    if (scanner.HasPending()) {
        __builtin_trap();
    }
    return 0;
}
