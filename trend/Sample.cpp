#include "trend/Sample.h"

#include "data/ModuleDecimal.h"

#include <algorithm>
#include <charconv>

namespace trend {

namespace {

constexpr int kMaxPlaces = 18;

} // namespace

void Sample::Set(Quantity q, const DecimalBytes& b) {
    bytes_[Index(q)] = b;
    decoded_[Index(q)] = data::DecodeModuleDecimal(b[0], b[1], b[2], b[3]);
}

std::string Sample::Text(Quantity q, const std::string& decimalSeparator) const {
    if (!Has(q)) {
        return {};
    }
    const DecimalBytes& b = *bytes_[Index(q)];
    return data::ModuleDecimalText(b[0], b[1], b[2], b[3], decimalSeparator);
}

std::string FixedText(double value, int places, const std::string& decimalSeparator) {
    places = std::clamp(places, 0, kMaxPlaces);
    // to_chars, not printf: the C library's locale must not put its own separator in.
    char buffer[400]; // the widest double in fixed notation with 18 places
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places).ptr;
    std::string text(buffer, end);
    if (text.find_first_of("123456789") == std::string::npos && text.front() == '-') {
        text.erase(0, 1);
    }
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        text.replace(point, 1, decimalSeparator);
    }
    return text;
}

} // namespace trend
