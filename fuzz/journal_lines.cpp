// Fuzzes the reader of the journal of writes (rt417ctl history). Input: the bytes of a journal.
// Any bytes give entries and skipped lines, one of the two for every line that is not empty,
// never an exception; an entry written again as its line reads back as the same entry; keeping
// each write once and filtering by address and time keep only entries read.

#include "fuzz/FuzzCheck.h"
#include "journal/Entry.h"
#include "journal/Read.h"
#include "journal/Time.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

using fuzz::Require;

namespace {

std::size_t NonEmptyLines(const std::string& text) {
    std::istringstream in(text);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
        count += line.empty() ? 0 : 1;
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    journal::Contents contents;
    journal::ReadLines(in, contents);
    Require(contents.entries.size() + contents.skipped.size() == NonEmptyLines(text));
    for (const journal::SkippedLine& skipped : contents.skipped) {
        Require(skipped.line >= 1 && !skipped.reason.empty());
    }

    for (const journal::Entry& entry : contents.entries) {
        // Written as the journal writes it, one line, and read back.
        const std::string line = journal::ToJson(entry).dump();
        Require(line.find('\n') == std::string::npos);
        std::string reason;
        const std::optional<journal::Entry> again =
            journal::FromJson(nlohmann::json::parse(line), reason);
        Require(again.has_value());
        Require(journal::ToJson(*again) == journal::ToJson(entry));
        journal::ParseIsoTime(entry.time);
    }

    const std::vector<journal::Entry> settled = journal::Settled(contents.entries);
    Require(settled.size() <= contents.entries.size());
    journal::Filter filter;
    if (!contents.entries.empty()) {
        filter.address = contents.entries.front().address;
        filter.since = journal::ParseIsoTime(contents.entries.back().time);
    }
    const std::vector<journal::Entry> selected = journal::Select(settled, filter);
    Require(selected.size() <= settled.size());
    for (const journal::Entry& entry : selected) {
        Require(entry.address == *filter.address);
    }
    return 0;
}
