#pragma once
// Edit-box texts to integers within bounds, in the tool's integer syntax (platform::ParseInt).
// Each yields false and leaves the caller's variable as it was when the text does not convert
// or its value lies outside low..high (compared as signed 32-bit numbers).

#include <cstdint>
#include <string_view>

namespace config::model {

bool TextToByteInRange(std::string_view text, int32_t low, int32_t high, uint8_t& value);

// Stores the low 16 bits of the value.
bool TextToWordInRange(std::string_view text, int32_t low, int32_t high, uint16_t& value);

// Stores all 32 bits of the value.
bool TextToDWordInRange(std::string_view text, int32_t low, int32_t high, uint32_t& value);

} // namespace config::model
