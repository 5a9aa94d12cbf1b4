#pragma once
// The text of an initialisation file, as Windows-1250 bytes: looking up one entry and setting one
// entry while every other byte stays as it was.
//
// The text is in one of two encodings, which matters only for comparing names: Windows-1250
// (one byte, one character) or UTF-8.
//
// A line whose first non-blank character is '[' names a section (up to the next ']'); a line with
// '=' whose first non-blank character is neither ';' nor '#' holds an entry. Names are compared
// without regard to case and are trimmed of blanks, like values. Only the first section of a name
// counts, and within it the first entry of a key.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class IniEncoding { Win1250, Utf8 };

// The trimmed value of key in section, or nothing. Arguments and result are in the encoding.
std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key,
                                             IniEncoding encoding = IniEncoding::Win1250);

// The text with key in section set to value: the entry's line rewritten in place, or a new line
// after the section's last non-blank line, or a new section at the end. New lines take the line
// end the text already uses (CRLF or LF; LF for a text without one).
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, IniEncoding encoding = IniEncoding::Win1250);

} // namespace platform
