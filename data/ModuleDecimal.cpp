#include "data/ModuleDecimal.h"

#include <algorithm>
#include <charconv>

namespace data {

namespace {

constexpr uint8_t kSignBit = 0x80;
constexpr uint8_t kPlacesMask = 0x7F;
// More places than this are cut off: the digits beyond are dropped, not rounded.
constexpr size_t kMaxPlaces = 18;

uint32_t Mantissa(uint8_t b0, uint8_t b1, uint8_t b2) {
    return (static_cast<uint32_t>(b2 & 0x7F) << 16) | (static_cast<uint32_t>(b1) << 8) | b0;
}

} // namespace

double DecodeModuleDecimal(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    // Built and divided step by step: dividing by 10^p at once can differ in the last bit.
    double value = (static_cast<double>(b2 & 0x7F) * 256.0 + b1) * 256.0 + b0;
    if (b2 & kSignBit) {
        value = -value;
    }
    const int places = b3 & kPlacesMask;
    for (int i = 0; i < places; ++i) {
        value /= 10.0;
    }
    return value;
}

double ModuleDecimalNumber(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    const uint32_t mantissa = Mantissa(b0, b1, b2);
    if (mantissa == 0) {
        return 0.0; // never a negative zero
    }
    // "<mantissa>e-<places>" read as one decimal rounds once, to the nearest double; from_chars
    // reads it whatever the locale's decimal separator.
    const std::string text =
        std::to_string(mantissa) + "e-" + std::to_string(static_cast<int>(b3 & kPlacesMask));
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return (b2 & kSignBit) ? -value : value;
}

std::string ModuleDecimalText(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                              std::string_view decimalSeparator) {
    // From the integer mantissa, so the text is exact whatever the double would round to.
    std::string digits = std::to_string(Mantissa(b0, b1, b2));
    const size_t places = b3 & kPlacesMask;
    if (digits.size() <= places) {
        digits.insert(0, places + 1 - digits.size(), '0');
    }
    const size_t integerDigits = digits.size() - places;
    std::string integerPart = digits.substr(0, integerDigits);
    std::string fraction = digits.substr(integerDigits, std::min(places, kMaxPlaces));

    // A value that shows as all zeros (negative zero, or one cut away at 18 places) is zero.
    const auto isNonZero = [](char c) { return c != '0'; };
    const bool showsNonZero = std::any_of(integerPart.begin(), integerPart.end(), isNonZero) ||
                              std::any_of(fraction.begin(), fraction.end(), isNonZero);
    std::string text = (b2 & kSignBit) && showsNonZero ? "-" : "";
    text += integerPart;
    if (places > 0) {
        text += decimalSeparator;
        text += fraction;
    }
    return text;
}

} // namespace data
