#include "data/TextBuffer.h"

#include "platform/Win1250.h"

#include <algorithm>

namespace data {

void TextToBuffer(std::string_view text, TextBuffer& buffer) {
    buffer.fill(0);
    const std::string bytes = platform::Utf8ToWin1250(text);
    const size_t count = std::min(bytes.size(), buffer.size() - 1);
    for (size_t k = 1; k <= count; ++k) {
        buffer[k] = static_cast<unsigned char>(bytes[k - 1]);
    }
}

std::string BufferToText(const TextBuffer& buffer) {
    // A driver may start its text in cell 0 or in cell 1; cell 0 is taken whenever it is set.
    std::string bytes;
    if (buffer[0] != 0) {
        bytes += static_cast<char>(buffer[0] & 0xFF);
    }
    for (size_t k = 1; k < buffer.size() && buffer[k] != 0; ++k) {
        bytes += static_cast<char>(buffer[k] & 0xFF);
    }
    return platform::Win1250ToUtf8(bytes);
}

} // namespace data
