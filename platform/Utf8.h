#pragma once
// UTF-8, the encoding of texts inside the program and of settings files written on Linux.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Decodes the UTF-8 sequence at text[pos], advancing pos past it. A malformed sequence (its lead
// and the continuation bytes that fit it) yields nothing and is consumed as one unit; overlong
// forms, surrogates and values above U+10FFFF are malformed.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& pos);

// Appends the UTF-8 form of a character (at most U+10FFFF).
void AppendUtf8(char32_t character, std::string& out);

// True when every byte of text belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

} // namespace platform
