#include "platform/IniFile.h"

#include "platform/IniText.h"
#include "platform/IntText.h"
#include "platform/WholeFile.h"
#include "platform/Win1250.h"

#include <utility>

namespace platform {
namespace {

// A name or value that would break the file's line structure cannot be stored faithfully.
bool Storable(const IniEntry& entry) {
    const auto breaksLines = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return !entry.section.empty() && !entry.key.empty() && !breaksLines(entry.section) &&
           !breaksLines(entry.key) && !breaksLines(entry.value) &&
           entry.section.find(']') == std::string::npos && entry.key.find('=') == std::string::npos;
}

// The raw value of key in section of the file at path, or nothing.
std::optional<std::string> ValueBytes(const std::string& path, std::string_view section,
                                      std::string_view key) {
    std::string bytes;
    if (ReadWholeFile(path, bytes) != ReadOutcome::Read) {
        return std::nullopt;
    }
    const std::optional<std::string_view> value =
        FindIniValue(bytes, Utf8ToWin1250(section), Utf8ToWin1250(key));
    return value ? std::optional<std::string>(*value) : std::nullopt;
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const std::optional<std::string> value = ValueBytes(path_, section, key);
    return value ? Win1250ToUtf8(*value) : std::string(fallback);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t fallback) const {
    const std::optional<std::string> value = ValueBytes(path_, section, key);
    return value ? ParseIniInt(*value).value_or(fallback) : fallback;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return WriteEntries({IniEntry{std::string(section), std::string(key), std::string(value)}});
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteEntries(const std::vector<IniEntry>& entries) {
    for (const IniEntry& entry : entries) {
        if (!Storable(entry)) {
            return false;
        }
    }
    std::string bytes;
    // A file that is there but cannot be read is never overwritten: its content would be lost.
    if (ReadWholeFile(path_, bytes) == ReadOutcome::Failed) {
        return false;
    }
    for (const IniEntry& entry : entries) {
        bytes = SetIniValue(bytes, Utf8ToWin1250(entry.section), Utf8ToWin1250(entry.key),
                            Utf8ToWin1250(entry.value));
    }
    return ReplaceWholeFile(path_, bytes);
}

} // namespace platform
