// Fuzzes the driver text buffer. Input: 100 cells of four bytes each (little-endian; missing
// bytes are zero) that a driver could have left in the buffer, then a UTF-8 text for
// TextToBuffer.

#include "data/TextBuffer.h"
#include "fuzz/FuzzCheck.h"
#include "platform/Win1250.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::Require;

namespace {

constexpr std::size_t kCellBytes = 4;

data::TextBuffer CellsOf(const uint8_t* data, std::size_t size) {
    data::TextBuffer cells{};
    for (std::size_t i = 0; i < std::min(size, cells.size() * kCellBytes); ++i) {
        cells[i / kCellBytes] |= uint32_t{data[i]} << (8 * (i % kCellBytes));
    }
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const data::TextBuffer cells = CellsOf(data, size);
    const std::string text = data::BufferToText(cells);

    // One character per cell, the low byte of each: from cell 0 when it is set, else from cell 1,
    // up to the first zero cell after cell 0.
    const std::string bytes = platform::Utf8ToWin1250(text);
    Require(platform::Win1250ToUtf8(bytes) == text);
    const std::size_t first = cells[0] != 0 ? 0 : 1;
    Require(bytes.size() <= cells.size() - first);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        Require(static_cast<unsigned char>(bytes[i]) == (cells[first + i] & 0xFF));
        Require(first + i == 0 || cells[first + i] != 0);
    }
    const std::size_t after = first + bytes.size();
    Require(after == cells.size() || cells[after] == 0);

    // A text put in with TextToBuffer comes back, cut after 99 characters or at a zero byte.
    const std::size_t used = std::min(size, cells.size() * kCellBytes);
    const std::string_view utf8(reinterpret_cast<const char*>(data) + used, size - used);
    data::TextBuffer buffer;
    buffer.fill(0xFFFFFFFF);
    data::TextToBuffer(utf8, buffer);
    Require(buffer[0] == 0);
    std::string kept = platform::Utf8ToWin1250(utf8).substr(0, cells.size() - 1);
    kept = kept.substr(0, kept.find('\0'));
    Require(data::BufferToText(buffer) == platform::Win1250ToUtf8(kept));
    return 0;
}
