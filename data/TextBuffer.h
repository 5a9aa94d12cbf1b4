#pragma once
// The text buffer in which message texts pass between the tool and the driver libraries:
// 100 cells, one Windows-1250 character per cell in the low 8 bits.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace data {

using TextBuffer = std::array<uint32_t, 100>;

// Clears the buffer and writes the text (UTF-8) from cell 1 on, cut after 99 characters.
void TextToBuffer(std::string_view text, TextBuffer& buffer);

// The text (UTF-8) of a buffer whose text starts in cell 0 or cell 1 and ends at the first zero
// cell after cell 0, or with cell 99.
std::string BufferToText(const TextBuffer& buffer);

} // namespace data
