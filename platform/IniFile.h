#pragma once
// A small initialisation file: Windows-1250 bytes on disk, UTF-8 in the API. Sections and keys
// are matched without regard to case (Czech letters included), values exactly. Every read opens
// the file afresh; every write replaces the whole file atomically and keeps all other lines,
// comments and their order. Values are trimmed of surrounding blanks when read.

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
    // the file could not be written; the file on disk is then as it was.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Writes several entries in one replacement of the file: all of them land, or none. False
    // also when a name or value holds a line break (or a section name ']', a key '='), which the
    // file could not keep.
    bool WriteEntries(const std::vector<IniEntry>& entries);

private:
    std::string path_;
};

} // namespace platform
