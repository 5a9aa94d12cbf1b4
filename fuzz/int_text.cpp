// Fuzzes the integer text syntax in both its forms: the edit boxes' and the settings file's.
// Input: the text. Each form is checked against a reading by std::from_chars, the narrower form
// against the wider, and every number read against its decimal and hexadecimal print.

#include "fuzz/FuzzCheck.h"
#include "platform/IntText.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

using fuzz::Require;

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

template <typename T> std::optional<T> FromChars(std::string_view digits, int base) {
    T value{};
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The syntax read another way: hexadecimal of one to eight digits as a 32-bit pattern, decimal
// as a signed 32-bit number.
std::optional<int32_t> Expected(std::string_view text, bool editBoxForm) {
    if (editBoxForm) {
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    }
    for (const std::string_view prefix : {"0x", "0X", "$", "x", "X"}) {
        if (!editBoxForm && (prefix == "x" || prefix == "X")) {
            continue;
        }
        if (StartsWith(text, prefix)) {
            const std::string_view digits = text.substr(prefix.size());
            if (digits.size() > 8) {
                return std::nullopt;
            }
            const std::optional<uint32_t> pattern = FromChars<uint32_t>(digits, 16);
            return pattern ? std::optional<int32_t>(static_cast<int32_t>(*pattern)) : std::nullopt;
        }
    }
    if (StartsWith(text, "+")) {
        text.remove_prefix(1);
        if (StartsWith(text, "-")) {
            return std::nullopt;
        }
    }
    return FromChars<int32_t>(text, 10);
}

std::string Hex(int32_t value, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<unsigned>(static_cast<uint32_t>(value)));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<int32_t> editBox = platform::ParseInt(text);
    const std::optional<int32_t> settings = platform::ParseIniInt(text);

    Require(editBox == Expected(text, true));
    Require(settings == Expected(text, false));
    // Whatever the settings file reads, an edit box reads alike.
    if (settings) {
        Require(editBox == settings);
    }
    if (editBox) {
        const int32_t value = *editBox;
        const std::string decimal = std::to_string(value);
        for (const auto parse : {platform::ParseInt, platform::ParseIniInt}) {
            Require(parse(decimal) == value);
            Require(parse(Hex(value, "$%X")) == value);
            Require(parse(Hex(value, "0x%08x")) == value);
        }
        Require(platform::ParseInt(Hex(value, "x%x")) == value);
    }
    return 0;
}
