#include "journal/Read.h"

#include "journal/Time.h"

#include "platform/FileStatus.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>

namespace journal {

namespace {

enum class LineRead { Line, TooLong, End };

// The next line of in, without its line end, when it holds at most kLongestLine bytes; a longer
// one is read on to its end and dropped, so that a damaged journal never fills the memory.
LineRead NextLine(std::istream& in, std::string& line) {
    line.clear();
    bool any = false;
    bool tooLong = false;
    for (char c; in.get(c);) {
        any = true;
        if (c == '\n') {
            return tooLong ? LineRead::TooLong : LineRead::Line;
        }
        if (line.size() < kLongestLine) {
            line += c;
        } else {
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
        }
    }
    if (tooLong) {
        return LineRead::TooLong;
    }
    return any ? LineRead::Line : LineRead::End;
}

} // namespace

void ReadLines(std::istream& in, Contents& contents) {
    std::string line;
    for (std::size_t number = 1;; ++number) {
        const LineRead read = NextLine(in, line);
        if (read == LineRead::End) {
            break;
        }
        if (read == LineRead::TooLong) {
            contents.skipped.push_back(
                {number, "longer than " + std::to_string(kLongestLine) + " bytes"});
            continue;
        }
        if (line.empty()) {
            continue;
        }
        const nlohmann::json document = nlohmann::json::parse(line, nullptr, false);
        if (document.is_discarded()) {
            contents.skipped.push_back({number, "not JSON (a torn or damaged line)"});
            continue;
        }
        std::string reason;
        std::optional<Entry> entry = FromJson(document, reason);
        if (!entry) {
            contents.skipped.push_back({number, reason});
            continue;
        }
        contents.entries.push_back(std::move(*entry));
    }
}

bool Read(const std::string& path, Contents& contents, std::string& error) {
    platform::FileKind kind = platform::FileKind::Missing;
    if (!platform::KindOf(path, kind)) {
        error = std::strerror(errno);
        return false;
    }
    if (kind == platform::FileKind::Missing) {
        return true;
    }
    // A device or a pipe may never end (/dev/zero, /dev/full): a journal is a file.
    if (kind != platform::FileKind::Regular) {
        error = "not a regular file";
        return false;
    }
    // The path is UTF-8 on every system (Windows would read a plain string in its code page).
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) {
        error = std::strerror(errno);
        return false;
    }
    ReadLines(in, contents);
    if (in.bad()) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<Entry> Settled(const std::vector<Entry>& entries) {
    std::map<std::string, std::size_t> last;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        last[entries[i].id] = i;
    }
    std::vector<Entry> settled;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].id.empty() || last[entries[i].id] == i) {
            settled.push_back(entries[i]);
        }
    }
    return settled;
}

namespace {

// A write that gave the module a new address belongs to that address's story too.
bool MovesTo(const Entry& entry, int address) {
    for (const Change& change : entry.changes) {
        if (change.name == "address" && change.after.is_number_integer() &&
            change.after.get<int>() == address) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<Entry> Select(const std::vector<Entry>& entries, const Filter& filter) {
    std::vector<Entry> selected;
    for (const Entry& entry : entries) {
        if (filter.address && entry.address != *filter.address &&
            !MovesTo(entry, *filter.address)) {
            continue;
        }
        if (filter.since) {
            const std::optional<std::time_t> time = ParseIsoTime(entry.time);
            if (!time || *time < *filter.since) {
                continue;
            }
        }
        selected.push_back(entry);
    }
    return selected;
}

} // namespace journal
