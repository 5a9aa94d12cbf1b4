/*
 * Sums and prints the counts that the inline recorders in the header gather under each operation
 * name. Both maps are ordered by key, so the rows of two runs come out in the same order.
 */
#include "tests/soak/SoakTally.h"

#include <iomanip>

// Uses find, as operator[] would add an empty row to the table; an operation never recorded gives
// 0.
int SoakTally::Successes(const std::string& operation) const {
    const auto found = operations_.find(operation);
    return found == operations_.end() ? 0 : found->second.successes;
}

// The member pointer picks the column to sum, so one loop serves each total.
int SoakTally::Total(int Counts::*field) const {
    int total = 0;
    for (const auto& entry : operations_) {
        total += entry.second.*field;
    }
    return total;
}

void SoakTally::Print(std::ostream& out) const {
    out << std::left << std::setw(24) << "operation" << std::right << std::setw(10) << "successes"
        << std::setw(10) << "failures" << std::setw(12) << "mismatches" << std::setw(12)
        << "unexpected" << '\n';
    for (const auto& [operation, counts] : operations_) {
        out << std::left << std::setw(24) << operation << std::right << std::setw(10)
            << counts.successes << std::setw(10) << counts.failures << std::setw(12)
            << counts.mismatches << std::setw(12) << counts.unexpected << '\n';
    }
    out << "failure texts:\n";
    for (const auto& [text, count] : failureTexts_) {
        out << "  " << std::setw(6) << count << "  \"" << text << "\"\n";
    }
}
