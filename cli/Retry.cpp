/*
 * Decides which result codes are worth another attempt and applies a retry limit to single
 * exchanges and group transfers.
 */
#include "cli/Retry.h"

#include "config/ops/LiveValues.h"
#include "links/ResultCodes.h"

#include <memory>

namespace cli {

bool Repeatable(uint32_t code) {
    return links::AnswerLost(code);
}

uint32_t TransactWithRetries(Session& session, uint32_t retries, uint8_t command, uint8_t index,
                             DataBytes& d) {
    return config::ops::ExchangeWithRetries(session.Target(), command, index, d, retries);
}

config::ops::TransferCallbacks RetryingCallbacks(uint32_t retries) {
    // Both callbacks share this count. With retries of 2, a step gets two repeats; a refusal or a
    // finished step resets it for the next.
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
