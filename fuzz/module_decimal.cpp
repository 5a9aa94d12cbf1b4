// Fuzzes the module decimal number. Input: its four bytes, then a byte choosing the decimal
// separator. The text must be well formed and, read back as a number, match the decoded value:
// exactly where the decoded value is exact, else to the rounding of its divisions.

#include "data/ModuleDecimal.h"
#include "fuzz/FuzzCheck.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using fuzz::Require;

namespace {

// Separators a locale may give, one of them longer than a byte in UTF-8.
constexpr std::array<std::string_view, 3> kSeparators = {".", ",", "\xD9\xAB"};
constexpr std::size_t kMaxPlaces = 18;

uint32_t PowerOfFive(std::size_t exponent) {
    uint32_t power = 1;
    for (std::size_t i = 0; i < exponent; ++i) {
        power *= 5;
    }
    return power;
}

bool AllDigits(std::string_view s) {
    return s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 5) {
        return 0;
    }
    const std::string_view separator = kSeparators[data[4] % kSeparators.size()];
    const double value = data::DecodeModuleDecimal(data[0], data[1], data[2], data[3]);
    const std::string text = data::ModuleDecimalText(data[0], data[1], data[2], data[3], separator);

    const uint32_t mantissa =
        (uint32_t{data[2] & 0x7Fu} << 16) | (uint32_t{data[1]} << 8) | data[0];
    const std::size_t places = data[3] & 0x7F;
    const bool negative = (data[2] & 0x80) != 0;

    // Form: an optional '-', the integer part without leading zeros, and, for p > 0, the
    // separator and min(p, 18) digits.
    std::string_view rest = text;
    const bool minus = !rest.empty() && rest[0] == '-';
    if (minus) {
        rest.remove_prefix(1);
    }
    std::string_view integer = rest;
    std::string_view fraction;
    if (places > 0) {
        const std::size_t at = rest.find(separator);
        Require(at != std::string_view::npos);
        integer = rest.substr(0, at);
        fraction = rest.substr(at + separator.size());
        Require(fraction.size() == std::min(places, kMaxPlaces) && AllDigits(fraction));
    }
    Require(!integer.empty() && AllDigits(integer) && (integer == "0" || integer[0] != '0'));
    // A minus only before a text that is not all zeros, and only for a set sign bit.
    const bool zeroText =
        integer == "0" && fraction.find_first_not_of('0') == std::string_view::npos;
    Require(minus == (negative && !zeroText));

    // The text read back, with a point for the separator.
    const std::string plain =
        std::string(minus ? "-" : "") + std::string(integer) + "." + std::string(fraction);
    const double read = std::strtod(plain.c_str(), nullptr);
    Require(mantissa == 0 || std::signbit(value) == negative);
    if (places == 0 || mantissa == 0 || (places <= 9 && mantissa % PowerOfFive(places) == 0)) {
        // m / 10^p has a finite binary form when 5^p divides m: every division is then exact.
        Require(read == value);
    } else if (places <= kMaxPlaces) {
        // Each of the p divisions rounds by half a unit in the last place at most.
        Require(std::fabs(read - value) <=
                std::fabs(value) * static_cast<double>(places + 1) * 0x1p-52);
    } else {
        // Past 18 places the digits are cut off, so the text falls short of the value by less
        // than one unit of the 18th place.
        Require(std::fabs(read - value) <= 1e-18);
    }
    return 0;
}
