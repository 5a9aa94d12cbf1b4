/*
 * Merges two answers shifted by one byte; the first start byte survives and later's last byte is
 * cut off.
 */
#include "sim/BusCollision.h"

namespace sim {

protocol::AnswerBytes CollidedAnswer(const protocol::AnswerBytes& first,
                                     const protocol::AnswerBytes& later) {
    protocol::AnswerBytes line = first;
    for (std::size_t i = 1; i < line.size(); ++i) {
        line[i] = static_cast<uint8_t>(first[i] & later[i - 1]);
    }
    return line;
}

} // namespace sim
