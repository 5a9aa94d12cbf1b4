#include "platform/IniFile.h"

#include "platform/IniText.h"
#include "platform/IntText.h"
#include "platform/Utf8.h"
#include "platform/WholeFile.h"
#include "platform/Win1250.h"

#include <optional>
#include <utility>

namespace platform {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// A name or value that would break the file's line structure cannot be stored faithfully.
bool Storable(const IniEntry& entry) {
    const auto breaksLines = [](std::string_view s) {
        return s.find_first_of("\r\n") != std::string_view::npos;
    };
    return !entry.section.empty() && !entry.key.empty() && !breaksLines(entry.section) &&
           !breaksLines(entry.key) && !breaksLines(entry.value) &&
           entry.section.find(']') == std::string::npos && entry.key.find('=') == std::string::npos;
}

// The bytes of a file split into a byte-order mark and the text after it, with the text's
// encoding.
struct FileText {
    IniEncoding encoding = IniEncoding::Win1250;
    std::string_view byteOrderMark;
    std::string_view text;
};

bool HasNonAscii(std::string_view bytes) {
    for (const char b : bytes) {
        if (static_cast<unsigned char>(b) >= 0x80) {
            return true;
        }
    }
    return false;
}

// Plain ASCII reads the same either way and stays Windows-1250, the tool's own encoding; Czech
// Windows-1250 text is practically never valid UTF-8.
FileText SplitFile(std::string_view bytes) {
    if (bytes.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
        return {IniEncoding::Utf8, bytes.substr(0, kUtf8ByteOrderMark.size()),
                bytes.substr(kUtf8ByteOrderMark.size())};
    }
    if (HasNonAscii(bytes) && IsValidUtf8(bytes)) {
        return {IniEncoding::Utf8, {}, bytes};
    }
    return {IniEncoding::Win1250, {}, bytes};
}

// UTF-8 text in the file's encoding. Malformed UTF-8 becomes '?' in either encoding, as a
// character Windows-1250 lacks does in a Windows-1250 file.
std::string Encode(std::string_view utf8, IniEncoding encoding) {
    if (encoding == IniEncoding::Win1250) {
        return Utf8ToWin1250(utf8);
    }
    if (IsValidUtf8(utf8)) {
        return std::string(utf8);
    }
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = DecodeUtf8(utf8, pos);
        AppendUtf8(c.value_or(U'?'), out);
    }
    return out;
}

// The value of key in section of the file at path, as UTF-8, or nothing.
std::optional<std::string> Value(const std::string& path, std::string_view section,
                                 std::string_view key) {
    std::string bytes;
    if (ReadWholeFile(path, bytes) != ReadOutcome::Read) {
        return std::nullopt;
    }
    const FileText file = SplitFile(bytes);
    const std::optional<std::string_view> value = FindIniValue(
        file.text, Encode(section, file.encoding), Encode(key, file.encoding), file.encoding);
    if (!value) {
        return std::nullopt;
    }
    return file.encoding == IniEncoding::Utf8 ? std::string(*value) : Win1250ToUtf8(*value);
}

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    const std::optional<std::string> value = Value(path_, section, key);
    return value ? *value : std::string(fallback);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                             int32_t fallback) const {
    const std::optional<std::string> value = Value(path_, section, key);
    return value ? ParseIniInt(*value).value_or(fallback) : fallback;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    return WriteEntries({IniEntry{std::string(section), std::string(key), std::string(value)}});
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    return WriteString(section, key, std::to_string(value));
}

IniWriteOutcome IniFile::Write(const std::vector<IniEntry>& entries) {
    IniWriteOutcome outcome;
    std::string bytes;
    // A file that is there but cannot be read is never overwritten: its content would be lost.
    if (ReadWholeFile(path_, bytes, &outcome.error) == ReadOutcome::Failed) {
        return outcome;
    }
    const FileText file = SplitFile(bytes);
    std::string text(file.text);
    for (const IniEntry& entry : entries) {
        if (!Storable(entry)) {
            outcome.skipped.push_back(entry);
            continue;
        }
        text = SetIniValue(text, Encode(entry.section, file.encoding),
                           Encode(entry.key, file.encoding), Encode(entry.value, file.encoding),
                           file.encoding);
    }
    outcome.written =
        ReplaceWholeFile(path_, std::string(file.byteOrderMark) + text, &outcome.error);
    return outcome;
}

bool IniFile::WriteEntries(const std::vector<IniEntry>& entries) {
    return Write(entries).Complete();
}

} // namespace platform
