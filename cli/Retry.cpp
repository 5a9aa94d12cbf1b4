#include "cli/Retry.h"

#include <memory>

namespace cli {

namespace {

// The drivers' codes for no answer within the time-out and an answer that failed its checks.
constexpr uint32_t kNoAnswer = 11;
constexpr uint32_t kBrokenAnswer = 12;

} // namespace

bool Repeatable(uint32_t code) {
    return code == kNoAnswer || code == kBrokenAnswer;
}

uint32_t TransactWithRetries(Session& session, uint32_t retries, uint8_t command, uint8_t index,
                             DataBytes& d) {
    const DataBytes request = d;
    uint32_t result = session.Transact(command, index, d);
    for (uint32_t repeat = 0; repeat < retries && Repeatable(result); ++repeat) {
        d = request;
        result = session.Transact(command, index, d);
    }
    return result;
}

config::ops::TransferCallbacks RetryingCallbacks(uint32_t retries) {
    auto used = std::make_shared<uint32_t>(0);
    config::ops::TransferCallbacks callbacks;
    callbacks.retry = [used, retries](uint32_t code) {
        if (!Repeatable(code) || *used >= retries) {
            *used = 0;
            return false;
        }
        ++*used;
        return true;
    };
    callbacks.stepDone = [used](std::size_t) { *used = 0; };
    return callbacks;
}

} // namespace cli
