#pragma once
// A small initialisation file, UTF-8 in the API. On disk it is Windows-1250, or UTF-8 when the
// file already is (with a byte-order mark, or valid UTF-8 holding non-ASCII text, as Linux
// editors write it); a write keeps the encoding the file was found in, and a new file is
// Windows-1250. Sections and keys are matched without regard to case (Czech letters included),
// values exactly. Every read opens the file afresh; every write replaces the whole file
// atomically and keeps all other lines, comments and their order. Values are trimmed of
// surrounding blanks when read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One entry to write: section, key and value (UTF-8).
struct IniEntry {
    std::string section;
    std::string key;
    std::string value;
};

// What became of a write of several entries.
struct IniWriteOutcome {
    // The file was replaced and holds every entry that could be stored.
    bool written = false;
    // When not written, why, as an errno value.
    int error = 0;
    // Entries the file cannot keep, left out while the others were stored: a line break in a name
    // or value, a section name with ']', a key with '=', an empty name.
    std::vector<IniEntry> skipped;

    bool Complete() const { return written && skipped.empty(); }
};

class IniFile {
public:
    explicit IniFile(std::string path);

    const std::string& Path() const { return path_; }

    // The value of key in section, or fallback when the file, the section or the key is absent.
    // The first of duplicate sections or keys wins.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // The value read in the settings file's integer form, or fallback when absent or unreadable.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;

    // Writes one entry into the file, creating the file or the section when missing. False when
    // the entry could not be stored; the file on disk is then as it was.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Writes several entries in one replacement of the file: every entry the file can keep lands,
    // one that it cannot is skipped, and a file that cannot be written stays as it was.
    IniWriteOutcome Write(const std::vector<IniEntry>& entries);
    // Write, true only when every entry was stored.
    bool WriteEntries(const std::vector<IniEntry>& entries);

private:
    std::string path_;
};

} // namespace platform
