#pragma once
// The CSV form of the samples: one row per poll with its time stamp (ISO 8601, local time with
// milliseconds and the offset from UTC), frequency, period and converted value as the frequency
// window shows them, and the link's message when a read failed (its values left empty).
//
// Where the locale writes decimals with a comma, fields are separated by a semicolon, as
// spreadsheets of such locales expect; otherwise by a comma. A field holding the separator, a
// quote or a line break is quoted.

#include "trend/Sample.h"
#include "trend/SampleStore.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace trend {

struct CsvStyle {
    std::string decimalSeparator = ".";
    char fieldSeparator = ',';
};

// The style for the locale's decimal separator (UTF-8).
CsvStyle CsvStyleFor(const std::string& decimalSeparator);

// Each ends with a line break.
std::string CsvHeader(const CsvStyle& style);
std::string CsvRow(const Sample& sample, const CsvStyle& style);

// The header and every sample held, oldest first.
void WriteCsv(std::ostream& out, const SampleStore& store, const CsvStyle& style);

} // namespace trend
