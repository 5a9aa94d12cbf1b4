#pragma once
// Reading a journal back: a torn or damaged line is skipped with a warning, never the end of the
// reading.

#include "journal/Entry.h"

#include <cstddef>
#include <ctime>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace journal {

struct SkippedLine {
    std::size_t line; // from 1
    std::string reason;
};

struct Contents {
    std::vector<Entry> entries;
    std::vector<SkippedLine> skipped;
};

// The longest line read: an entry is a few kilobytes at most, so a longer line is damage.
inline constexpr std::size_t kLongestLine = 1 << 20;

// The entries of a journal's lines, in the order written; every line that is no entry (torn,
// damaged or longer than kLongestLine) is skipped with its number and reason.
void ReadLines(std::istream& in, Contents& contents);

// The entries of the journal at path, in the order written. A journal not yet created is empty;
// false with the reason when it exists and cannot be read or is no regular file.
bool Read(const std::string& path, Contents& contents, std::string& error);

// The entries with each write once: the last entry of an id (the final one, or the
// "interrupted" one of a write that was cut off) stands for the write.
std::vector<Entry> Settled(const std::vector<Entry>& entries);

struct Filter {
    // The entries of a module at this address, and those of writes that moved a module there.
    std::optional<int> address;
    std::optional<std::time_t> since;
};

std::vector<Entry> Select(const std::vector<Entry>& entries, const Filter& filter);

} // namespace journal
