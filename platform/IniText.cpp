/*
 * Finds and rewrites one entry of an initialisation text held in memory. Lookups and changes both
 * start in Locate, which walks the text line by line and reports a Place made of offsets and views
 * into that same text. FindIniValue hands out the value's view, so the caller's text must outlive
 * the result. SetIniValue instead copies the text around the place it found into a new string.
 */
#include "platform/IniText.h"

#include "platform/Utf8.h"
#include "platform/Win1250.h"

namespace platform {
namespace {

constexpr std::string_view kBlanks = " \t";

// A text of blanks alone gives an empty view. A carriage return is not a blank here, so a stray
// one stays part of the name or value.
std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Compares character by character, because the two cases of a letter need not take the same number
// of bytes. DecodeUtf8 moves i and j past what it read, so the start positions mark the raw bytes
// to compare when either side does not decode.
bool SameUtf8Name(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t startA = i;
        const size_t startB = j;
        const std::optional<char32_t> ca = DecodeUtf8(a, i);
        const std::optional<char32_t> cb = DecodeUtf8(b, j);
        if (ca && cb) {
            if (Win1250LetterToUpper(*ca) != Win1250LetterToUpper(*cb)) {
                return false;
            }
        } else if (a.substr(startA, i - startA) != b.substr(startB, j - startB)) {
            return false; // malformed bytes match only themselves
        }
    }
    // Both must be used up, otherwise "Port" would match "Port2".
    return i == a.size() && j == b.size();
}

bool SameName(std::string_view a, std::string_view b, IniEncoding encoding) {
    if (encoding == IniEncoding::Utf8) {
        return SameUtf8Name(a, b);
    }
    // One byte is one character in this encoding, so names of different length cannot match.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed.
        if (Win1250ToUpper(static_cast<unsigned char>(a[i])) !=
            Win1250ToUpper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// One line of the text: its content and the line end that follows it (empty on a last line
// without one).
struct Line {
    size_t begin = 0;
    std::string_view content;
    std::string_view end;

    // Offset of the next line's first byte, or the text's size after the last line.
    size_t After() const { return begin + content.size() + end.size(); }
};

// Walks the text line by line.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    // For "a\r\nb" the first call gives content "a" with end "\r\n", the second content "b" with
    // an empty end. Content and end together cover every byte, which lets SetIniValue copy the
    // rest unchanged.
    bool Next(Line& line) {
        if (pos_ >= text_.size()) {
            return false;
        }
        const size_t newline = text_.find('\n', pos_);
        size_t contentEnd = newline == std::string_view::npos ? text_.size() : newline;
        size_t after = newline == std::string_view::npos ? text_.size() : newline + 1;
        // A carriage return belongs to the line end only right before a newline. The test against
        // pos_ keeps an empty line from looking at the byte before it.
        if (newline != std::string_view::npos && contentEnd > pos_ &&
            text_[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        line.begin = pos_;
        line.content = text_.substr(pos_, contentEnd - pos_);
        line.end = text_.substr(contentEnd, after - contentEnd);
        pos_ = after;
        return true;
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

// "[ Port ] x" gives "Port"; whatever follows the bracket is ignored. "[]" gives an empty name,
// which differs from nothing: it still ends the section above it.
std::optional<std::string_view> SectionName(std::string_view content) {
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed[0] != '[') {
        return std::nullopt;
    }
    const size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

struct Entry {
    std::string_view key;
    std::string_view value;
};

std::optional<Entry> EntryOf(std::string_view content) {
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#' || trimmed[0] == '[') {
        return std::nullopt;
    }
    // The first '=' divides the line, so "a = b=c" has the key "a" and the value "b=c". An empty
    // value is accepted, an empty key is not.
    const size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    const Entry entry{Trim(trimmed.substr(0, equals)), Trim(trimmed.substr(equals + 1))};
    if (entry.key.empty()) {
        return std::nullopt;
    }
    return entry;
}

// Where a key stands in the first section of a name.
struct Place {
    bool sectionFound = false;
    std::optional<Line> entryLine; // the key's line
    std::optional<Entry> entry;    // the key's entry
    Line lastFilled;               // the section's last non-blank line (its header at least)
};

Place Locate(std::string_view text, std::string_view section, std::string_view key,
             IniEncoding encoding) {
    Place place;
    LineReader reader(text);
    Line line;
    bool inside = false;
    while (reader.Next(line)) {
        if (const std::optional<std::string_view> name = SectionName(line.content)) {
            if (inside) {
                break; // the first section of the name has ended
            }
            inside = SameName(*name, section, encoding);
            if (inside) {
                place.sectionFound = true;
                // The header counts as filled, so a section without entries gets its first one
                // directly below it.
                place.lastFilled = line;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        // Comment lines count as filled too. A new entry thus lands after them but before the
        // blank lines that set off the next section.
        if (!Trim(line.content).empty()) {
            place.lastFilled = line;
        }
        // The first of duplicate keys is kept, yet the walk goes on to the section's end because
        // lastFilled is still needed.
        if (!place.entry) {
            const std::optional<Entry> entry = EntryOf(line.content);
            if (entry && SameName(entry->key, key, encoding)) {
                place.entry = entry;
                place.entryLine = line;
            }
        }
    }
    return place;
}

// The first newline decides for the whole text, even when later lines end differently.
std::string_view LineEndOf(std::string_view text) {
    const size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
        return "\r\n";
    }
    return "\n";
}

// True for an empty text and for one whose last line holds nothing but blanks.
bool EndsWithBlankLine(std::string_view text) {
    LineReader reader(text);
    Line line;
    bool blank = true;
    while (reader.Next(line)) {
        blank = Trim(line.content).empty();
    }
    return blank;
}

} // namespace

std::optional<std::string_view> FindIniValue(std::string_view text, std::string_view section,
                                             std::string_view key, IniEncoding encoding) {
    const Place place = Locate(text, section, key, encoding);
    if (!place.entry) {
        return std::nullopt;
    }
    return place.entry->value;
}

// Section, key and value are copied in as given. The caller must keep line breaks out of all
// three, ']' out of the section and '=' out of the key, or the entry would read back differently.
std::string SetIniValue(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view value, IniEncoding encoding) {
    const Place place = Locate(text, section, key, encoding);
    const std::string_view eol = LineEndOf(text);
    std::string out;
    out.reserve(text.size() + section.size() + key.size() + value.size() + 8);

    if (place.entryLine) {
        // The key keeps its spelling in the file; only the value changes.
        const Line& line = *place.entryLine;
        out.append(text.substr(0, line.begin));
        out.append(place.entry->key).append("=").append(value);
        // Copying resumes at the old line end, so " Baud = 9600\r\n" set to 19200 becomes
        // "Baud=19200\r\n".
        out.append(text.substr(line.begin + line.content.size()));
        return out;
    }
    if (place.sectionFound) {
        const Line& last = place.lastFilled;
        out.append(text.substr(0, last.After()));
        // Only the text's last line can lack a line end. Without this step "x=1" and a new "y=2"
        // would run together as "x=1y=2".
        if (last.end.empty()) {
            out.append(eol);
        }
        out.append(key).append("=").append(value).append(eol);
        out.append(text.substr(last.After()));
        return out;
    }
    out.append(text);
    // This ends an unfinished last line; the blank line below is a separate step, so "x=1" gains
    // two line ends before the new header.
    if (!text.empty() && text.back() != '\n') {
        out.append(eol);
    }
    if (!EndsWithBlankLine(text)) {
        out.append(eol); // a blank line between sections, as people write them
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(value).append(eol);
    return out;
}

} // namespace platform
