/*
 * Gathers incoming bytes in one buffer and works only at its front, until an answer is complete or
 * more bytes are needed. Bytes dropped as noise go through Discard, which counts them; echoes,
 * late answers and the answer itself are erased uncounted, so DiscardedAny reports only
 * unexplained bytes.
 */
#include "protocol/AnswerScanner.h"

#include <algorithm>

namespace protocol {

AnswerScanner::AnswerScanner(const RequestBytes& request) : request_(request) {}

void AnswerScanner::Feed(const uint8_t* bytes, std::size_t size) {
    pending_.insert(pending_.end(), bytes, bytes + size);
}

// Compares just the shorter length, so a partly received echo matches too, as does an empty
// buffer.
bool AnswerScanner::PendingStartsEcho() const {
    const std::size_t size = std::min(pending_.size(), request_.size());
    return std::equal(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(size),
                      request_.begin());
}

void AnswerScanner::Discard(std::size_t count) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(count));
    discarded_ += count;
}

std::optional<AnswerFrame> AnswerScanner::TakeAnswer() {
    while (!pending_.empty()) {
        if (PendingStartsEcho()) {
            if (pending_.size() < request_.size()) {
                return std::nullopt; // the rest of the echo is still on its way
            }
            pending_.erase(pending_.begin(),
                           pending_.begin() + static_cast<std::ptrdiff_t>(request_.size()));
            continue;
        }
        if (pending_.front() != kAnswerStart) {
            Discard(1);
            continue;
        }
        if (pending_.size() < kAnswerSize) {
            return std::nullopt;
        }
        AnswerFrame answer;
        const uint8_t address = request_[1];
        const uint8_t sequence = request_[2];
        if (DecodeAnswer(pending_.data(), kAnswerSize, address, sequence, answer) ==
            FrameError::None) {
            pending_.erase(pending_.begin(),
                           pending_.begin() + static_cast<std::ptrdiff_t>(kAnswerSize));
            return answer;
        }
        if (IsEarlierAnswer(pending_.data(), kAnswerSize, sequence)) {
            // A late answer to an earlier request: skipped whole, and no sign of damage.
            pending_.erase(pending_.begin(),
                           pending_.begin() + static_cast<std::ptrdiff_t>(kAnswerSize));
            continue;
        }
        // Only one byte goes, because the real answer may start inside the rejected stretch.
        Discard(1);
    }
    return std::nullopt;
}

void AnswerScanner::DropPending() {
    // An echo cut short is no sign of a damaged answer, so it is cleared without being counted.
    if (PendingStartsEcho()) {
        pending_.clear();
    } else {
        Discard(pending_.size());
    }
}

} // namespace protocol
