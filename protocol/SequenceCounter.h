#pragma once
// Sequence numbers of one link's requests: every request takes the next one, so an answer to an
// earlier request is never taken for the current one.

#include <cstdint>

namespace protocol {

class SequenceCounter {
public:
    explicit SequenceCounter(uint8_t first) : next_(first) {}

    uint8_t Next() { return next_++; }

private:
    uint8_t next_;
};

} // namespace protocol
