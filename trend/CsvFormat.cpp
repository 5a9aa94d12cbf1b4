/*
 * Builds the CSV text in memory, while WriteCsv streams a whole store. Header and rows both pass
 * five fields through Join, which quotes each by way of Field, so their columns match. Use one
 * style for a file's header and all its rows, or the separators differ.
 */
#include "trend/CsvFormat.h"

#include "platform/IsoTime.h"

namespace trend {

namespace {

std::string Field(const std::string& text, char separator) {
    if (text.find_first_of(std::string{separator, '"', '\n', '\r'}) == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    // Quotes inside the text are doubled: a"b comes out as "a""b".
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
        // Compares addresses, not text, so a later field equal to the first, such as a second
        // empty one, still gets its separator.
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

std::string CsvHeader(const CsvStyle& style) {
    const std::string fields[5] = {"Čas", "Frekvence [Hz]", "Perioda [s]", "Přepočet", "Chyba"};
    return Join(fields, style.fieldSeparator);
}

std::string CsvRow(const Sample& sample, const CsvStyle& style) {
    const std::string fields[5] = {
        platform::IsoTime(sample.timeMs), sample.Text(Quantity::Frequency, style.decimalSeparator),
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
