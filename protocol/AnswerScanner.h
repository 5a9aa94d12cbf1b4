#pragma once
// Finds the answer to one request in the byte stream of a serial line. Nothing on the line is
// escaped, so the scanner looks for the answer's start byte, takes a whole frame, checks it and
// on any mismatch slides one byte on. An echo of the request (two-wire lines and converters
// that hear themselves) and a late answer to an earlier request are skipped whole.

#include "protocol/Frame.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace protocol {

class AnswerScanner {
public:
    explicit AnswerScanner(const RequestBytes& request);

    void Feed(const uint8_t* bytes, std::size_t size);

    // The answer to the request once it is complete; bytes before it are discarded.
    std::optional<AnswerFrame> TakeAnswer();

    // True while bytes wait that may still become part of the answer or of the echo.
    bool HasPending() const { return !pending_.empty(); }

    // Discards the waiting bytes: after a silence longer than allowed they cannot belong to the
    // same answer as what follows.
    void DropPending();

    // True once any byte has been discarded other than the echo and late answers to earlier
    // requests: something that may have been this request's answer was damaged or cut short.
    bool DiscardedAny() const { return discarded_ != 0; }

private:
    bool PendingStartsEcho() const;
    void Discard(std::size_t count);

    RequestBytes request_;
    std::vector<uint8_t> pending_;
    std::size_t discarded_ = 0;
};

} // namespace protocol
