#include "trend/CsvFormat.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace trend {

namespace {

std::string Field(const std::string& text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

std::string Join(const std::string (&fields)[5], char separator) {
    std::string line;
    for (const std::string& field : fields) {
        if (&field != &fields[0]) {
            line += separator;
        }
        line += Field(field, separator);
    }
    return line + '\n';
}

} // namespace

CsvStyle CsvStyleFor(const std::string& decimalSeparator) {
    return {decimalSeparator, decimalSeparator == "," ? ';' : ','};
}

std::string IsoTimestamp(int64_t timeMs) {
    // Floor division, so times before 1970 keep a millisecond part of 0-999.
    int64_t seconds = timeMs / 1000;
    int millis = static_cast<int>(timeMs % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, millis, offsetMinutes < 0 ? '-' : '+',
                  std::labs(offsetMinutes) / 60, std::labs(offsetMinutes) % 60);
    return buffer;
}

std::string CsvHeader(const CsvStyle& style) {
    const std::string fields[5] = {"Čas", "Frekvence [Hz]", "Perioda [s]", "Přepočet", "Chyba"};
    return Join(fields, style.fieldSeparator);
}

std::string CsvRow(const Sample& sample, const CsvStyle& style) {
    const std::string fields[5] = {
        IsoTimestamp(sample.timeMs), sample.Text(Quantity::Frequency, style.decimalSeparator),
        sample.Text(Quantity::Period, style.decimalSeparator),
        sample.Text(Quantity::Converted, style.decimalSeparator), sample.message};
    return Join(fields, style.fieldSeparator);
}

void WriteCsv(std::ostream& out, const SampleStore& store, const CsvStyle& style) {
    out << CsvHeader(style);
    for (std::size_t i = 0; i < store.Size(); ++i) {
        out << CsvRow(store[i], style);
    }
}

} // namespace trend
