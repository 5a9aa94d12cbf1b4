#pragma once
// Lines of a fuzzed text as the line readers of the programs count them: split at '\n', a last
// line needs no line end.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace fuzz {

inline int LineCount(std::string_view text) {
    const auto ends = std::count(text.begin(), text.end(), '\n');
    return static_cast<int>(ends) + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The first count lines with their line ends (the text has at least count + 1 lines).
inline std::string_view FirstLines(std::string_view text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

} // namespace fuzz
