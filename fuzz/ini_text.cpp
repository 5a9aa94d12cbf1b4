// Fuzzes the settings file's text: looking an entry up in arbitrary bytes, and setting one in
// them. Input: the section, key and value to set, a second section and key to watch, then the
// text of the file (all Windows-1250 bytes, as IniFile hands them on).

#include "fuzz/FuzzCheck.h"
#include "platform/IniText.h"
#include "platform/Win1250.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::Require;

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

bool OneLine(std::string_view s) {
    return s.find_first_of("\r\n") == std::string_view::npos;
}

bool Trimmed(std::string_view s) {
    return s.empty() || (!IsBlank(s.front()) && !IsBlank(s.back()));
}

// What a file can keep: one line each, no blanks around (they are trimmed on reading), a section
// name without ']' and a key without '=' that does not start like a comment or a section.
bool Keepable(std::string_view section, std::string_view key, std::string_view value) {
    return !section.empty() && !key.empty() && OneLine(section) && OneLine(key) && OneLine(value) &&
           Trimmed(section) && Trimmed(key) && Trimmed(value) &&
           section.find(']') == std::string_view::npos && key.find('=') == std::string_view::npos &&
           key[0] != ';' && key[0] != '#' && key[0] != '[';
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (platform::Win1250ToUpper(static_cast<unsigned char>(a[i])) !=
            platform::Win1250ToUpper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::optional<std::string> Lookup(std::string_view text, std::string_view section,
                                  std::string_view key) {
    const std::optional<std::string_view> value = platform::FindIniValue(text, section, key);
    if (!value) {
        return std::nullopt;
    }
    // A value is a trimmed piece of the text itself (an empty one may point nowhere).
    Require(value->empty() || (value->data() >= text.data() &&
                               value->data() + value->size() <= text.data() + text.size()));
    Require(Trimmed(*value));
    return std::string(*value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(32);
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string value = input.ConsumeRandomLengthString(64);
    const std::string otherSection = input.ConsumeRandomLengthString(32);
    const std::string otherKey = input.ConsumeRandomLengthString(32);
    const std::string text = input.ConsumeRemainingBytesAsString();

    Lookup(text, section, key);
    const std::optional<std::string> otherBefore = Lookup(text, otherSection, otherKey);
    if (!Keepable(section, key, value)) {
        return 0;
    }

    const std::string written = platform::SetIniValue(text, section, key, value);
    Require(Lookup(written, section, key) == value);
    // Setting the same entry again changes nothing: a save repeated at every exit never grows
    // the file.
    Require(platform::SetIniValue(written, section, key, value) == written);
    // Every other entry reads as before. A lone CR that ends the text is left out: once a line
    // follows it, it ends a line, as it does in a file saved with CRLF line ends.
    if (!(SameName(otherSection, section) && SameName(otherKey, key)) &&
        (text.empty() || text.back() != '\r')) {
        Require(Lookup(written, otherSection, otherKey) == otherBefore);
    }
    return 0;
}
