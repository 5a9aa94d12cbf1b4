#pragma once
// One poll of the frequency input: when it was made (by the wall clock and a monotonic one), the
// values the module gave (each as the four bytes of a module decimal number) and, when a read
// failed, the link's message. A poll that fails part-way keeps the values read before the failure.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace trend {

// In the order the poll reads them (live-value indexes 0, 1, 2).
enum class Quantity { Frequency = 0, Period = 1, Converted = 2 };
constexpr std::array<Quantity, 3> kQuantities = {Quantity::Frequency, Quantity::Period,
                                                 Quantity::Converted};

// D1-D4 of the answer.
using DecimalBytes = std::array<uint8_t, 4>;

class Sample {
public:
    int64_t timeMs = 0;   // wall clock: milliseconds since 1970-01-01 UTC, for labels and files
    int64_t steadyMs = 0; // a monotonic clock's milliseconds: orders the samples and measures
                          // spans, so setting the wall clock moves neither
    std::string message;  // empty when every read succeeded

    // The value as the module sent it; decoded here once, as the frequency window decodes it,
    // since the plot and the statistics read it on every repaint.
    void Set(Quantity q, const DecimalBytes& bytes);

    bool Failed() const { return !message.empty(); }
    bool Has(Quantity q) const { return bytes_[Index(q)].has_value(); }
    // Only for a value the sample has.
    double Value(Quantity q) const { return decoded_[Index(q)]; }
    // Its number of decimal places; only for a value the sample has.
    int Places(Quantity q) const { return (*bytes_[Index(q)])[3] & 0x7F; }
    // Its text as the frequency window shows it, or empty when the sample lacks it.
    std::string Text(Quantity q, const std::string& decimalSeparator) const;

private:
    static std::size_t Index(Quantity q) { return static_cast<std::size_t>(q); }

    std::array<std::optional<DecimalBytes>, 3> bytes_;
    std::array<double, 3> decoded_{};
};

// A value with the given number of places (18 at most) and decimal separator, no grouping, no
// minus sign on a value that shows as zero: how a computed value (a mean) reads beside the
// module's own.
std::string FixedText(double value, int places, const std::string& decimalSeparator);

} // namespace trend
