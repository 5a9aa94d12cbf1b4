/*
 * Turns text into 32-bit integers for two closely related syntaxes. Parse does the work for both:
 * it strips blanks if allowed, picks hexadecimal by prefix and otherwise falls back to decimal.
 */
#include "platform/IntText.h"

namespace platform {
namespace {

struct Syntax {
    bool leadingBlanks;
    bool bareXPrefix; // "x" and "X" alone start a hexadecimal number
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// One to eight hexadecimal digits, taken as a 32-bit pattern.
std::optional<int32_t> ParseHex(std::string_view digits) {
    // Eight digits fill 32 bits exactly, so the shift below never loses one.
    if (digits.empty() || digits.size() > 8) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return static_cast<int32_t>(value);
}

// An optional sign and decimal digits whose value fits a signed 32-bit number.
std::optional<int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    // The negative side reaches one further: "-2147483648" is accepted, "2147483648" is not.
    const int64_t limit = negative ? int64_t{INT32_MAX} + 1 : int64_t{INT32_MAX};
    int64_t magnitude = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + (c - '0');
        // Checking after each digit stops a long text before the 64-bit magnitude can overflow.
        if (magnitude > limit) {
            return std::nullopt;
        }
    }
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

std::optional<int32_t> Parse(std::string_view text, Syntax syntax) {
    if (syntax.leadingBlanks) {
        const size_t first = text.find_first_not_of(' ');
        // A text of blanks alone becomes empty, which ParseDecimal refuses.
        text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    }
    // Prefixes are tested before any sign, so "-$10" goes to ParseDecimal and fails at the '$'. A
    // prefix with nothing after it fails in ParseHex.
    for (const std::string_view prefix : {"0x", "0X", "$"}) {
        if (text.substr(0, prefix.size()) == prefix) {
            return ParseHex(text.substr(prefix.size()));
        }
    }
    if (syntax.bareXPrefix && !text.empty() && (text[0] == 'x' || text[0] == 'X')) {
        return ParseHex(text.substr(1));
    }
    return ParseDecimal(text);
}

} // namespace

std::optional<int32_t> ParseInt(std::string_view text) {
    return Parse(text, Syntax{true, true});
}

std::optional<int32_t> ParseIniInt(std::string_view text) {
    return Parse(text, Syntax{false, false});
}

} // namespace platform
