/*
 * Converts a text to an integer, checks it against signed bounds and stores it; the three public
 * functions share StoreInRange and differ only in the width of the target.
 */
#include "config/model/TextToIntInRange.h"

#include "platform/IntText.h"

#include <optional>

namespace config::model {

namespace {

// The value keeps as many low bits as the caller's variable has.
template <typename T>
bool StoreInRange(std::string_view text, int32_t low, int32_t high, T& value) {
    const std::optional<int32_t> parsed = platform::ParseInt(text);
    if (!parsed || *parsed < low || *parsed > high) {
        return false;
    }
    // Going through uint32_t keeps the low bits of a negative value: -1, if low allows it, is
    // stored in a byte as 255.
    value = static_cast<T>(static_cast<uint32_t>(*parsed));
    return true;
}

} // namespace

bool TextToByteInRange(std::string_view text, int32_t low, int32_t high, uint8_t& value) {
    return StoreInRange(text, low, high, value);
}

bool TextToWordInRange(std::string_view text, int32_t low, int32_t high, uint16_t& value) {
    return StoreInRange(text, low, high, value);
}

bool TextToDWordInRange(std::string_view text, int32_t low, int32_t high, uint32_t& value) {
    return StoreInRange(text, low, high, value);
}

} // namespace config::model
