/*
 * Turns the module's settings into the line-based profile text and back, taking names, order and
 * limits from the setting table. Saving goes from an image through ProfileValuesOf and
 * ProfileText; loading goes from ReadProfileFile through ParseProfile and ParseSettingValue, after
 * which ApplyProfileValues can put the result into an image. Position i of a ProfileValues array
 * stands for row i of Settings(), so the two must stay in step. A failed parse gives an empty
 * optional and a Czech reason, to which ParseProfile adds the line number and ReadProfileFile the
 * path.
 */
#include "config/model/Profile.h"

#include "config/model/BaudTable.h"
#include "config/model/HeldValues.h"
#include "data/SaveFailureText.h"
#include "platform/IntText.h"
#include "platform/WholeFile.h"

#include "platform/FileStatus.h"

#include <cerrno>
#include <fstream>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <sstream>

namespace config::model {

namespace {

// The two words of a one-bit choice, for bit 0 clear and set (the dialogs show bit 0 only).
struct Words {
    const char* clear;
    const char* set;
};
// These spellings belong to the file format: SettingValueText writes them and ParseWord accepts
// nothing else, so changing one makes saved profiles unreadable.
constexpr Words kRangeWords{"100kHz", "1kHz"};
constexpr Words kFunctionWords{"output", "comparator"};

// The carriage return counts as a blank because ParseProfile cuts lines at '\n' only; a CRLF file
// would otherwise fail at its first line. The result is a view into the caller's text.
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // std::tolower is undefined for negative arguments other than EOF, and bytes of UTF-8 text
        // are negative where char is signed, hence the casts.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Returns nothing in every case, so a parser can set the reason and leave in one statement.
std::optional<uint32_t> Fail(std::string* reason, std::string text) {
    if (reason != nullptr) {
        *reason = std::move(text);
    }
    return std::nullopt;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// A baud index the table has no rate for, as the profile writes it.
constexpr std::string_view kBaudIndexWord = "index";

// Expects text already trimmed. The digits 0 and 1 are refused; only the words count.
std::optional<uint32_t> ParseWord(const Setting& setting, const Words& words, std::string_view text,
                                  std::string* reason) {
    if (EqualNoCase(text, words.clear)) {
        return 0;
    }
    if (EqualNoCase(text, words.set)) {
        return 1;
    }
    return Fail(reason, "hodnota " + Quoted(text) + " nastavení " + setting.name + " musí být " +
                            words.clear + " nebo " + words.set);
}

} // namespace

// The profile's names tell the form.
ValueForm ValueFormOf(const Setting& setting) {
    const std::string_view name = setting.name;
    if (name == "baud") {
        return ValueForm::Baud;
    }
    if (name == "frequency_range") {
        return ValueForm::FrequencyRange;
    }
    // The suffix has nine characters. Asking for more than nine keeps size() - 9 from wrapping and
    // demands something in front: "dout0_function" has 14, so the comparison starts at position 5.
    if (name.size() > 9 && name.substr(name.size() - 9) == "_function") {
        return ValueForm::Function;
    }
    if (name == "din_negation" || name == "dout_negation" || name == "dout_initial") {
        return ValueForm::Mask;
    }
    // A name not matched above is treated as decimal, so a new setting with another form needs its
    // own test here.
    return ValueForm::Decimal;
}

ProfileValues ProfileValuesOf(const data::ConfigImage& image) {
    ProfileValues values{};
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        // The getters cut a mask to bits 0-7, so bits 8-31 of an image never reach a profile.
        values[i] = Settings()[i].get(image);
    }
    return values;
}

void ApplyProfileValues(const ProfileValues& values, data::ConfigImage& image) {
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        // The setters check no range: an address of 256 would be stored as 0. Values have to be
        // limited beforehand, as ParseSettingValue does.
        Settings()[i].set(image, values[i]);
    }
}

std::string SettingValueText(const Setting& setting, uint32_t value) {
    switch (ValueFormOf(setting)) {
    case ValueForm::Baud:
        // An index outside the table is written as it is, so the profile shows what the module
        // holds (and refuses to be loaded until it is mended).
        return value < kBaudIndexCount ? std::to_string(kBaudTable[value].rate)
                                       : std::string(kBaudIndexWord) + std::to_string(value);
    case ValueForm::FrequencyRange:
        // Only bit 0 picks the word, so the other bits of the byte are lost in the text: a held 3
        // is written as "1kHz" and read back as 1.
        return (value & 1) != 0 ? kRangeWords.set : kRangeWords.clear;
    case ValueForm::Function:
        return (value & 1) != 0 ? kFunctionWords.set : kFunctionWords.clear;
    case ValueForm::Mask: {
        // Sixteen characters hold "0x", the eight digits a 32-bit value can need and the
        // terminator. Small values are padded to two digits, 5 giving "0x05".
        char text[16];
        std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(value));
        return text;
    }
    case ValueForm::Decimal:
        break;
    }
    return std::to_string(value);
}

std::optional<uint32_t> ParseSettingValue(const Setting& setting, std::string_view text,
                                          std::string* reason, ValueRange range) {
    // Trimming here lets ParseProfile pass on whatever follows the '=' as it stands.
    text = Trim(text);
    const ValueForm form = ValueFormOf(setting);
    // The two word forms ignore the range, since their results 0 and 1 are valid for both writable
    // and held values.
    if (form == ValueForm::FrequencyRange) {
        return ParseWord(setting, kRangeWords, text, reason);
    }
    if (form == ValueForm::Function) {
        return ParseWord(setting, kFunctionWords, text, reason);
    }
    const bool held = range == ValueRange::Held;
    if (form == ValueForm::Baud) {
        const std::optional<int32_t> rate = platform::ParseInt(text);
        // A text that is no number leaves rate empty, which ends the loop at once and goes on to
        // the index form. A match returns the position in the table, not the rate.
        for (uint8_t index = 0; rate && index < kBaudIndexCount; ++index) {
            if (static_cast<int64_t>(kBaudTable[index].rate) == *rate) {
                return index;
            }
        }
        // The index form is open to held values only, and at least one character must follow the
        // word. For "index9" the number is read from "9" and checked against the register's width,
        // 0-255, not against the table.
        if (held && text.size() > kBaudIndexWord.size() &&
            EqualNoCase(text.substr(0, kBaudIndexWord.size()), kBaudIndexWord)) {
            const std::optional<int32_t> index =
                platform::ParseInt(text.substr(kBaudIndexWord.size()));
            if (index && *index >= 0 && static_cast<uint32_t>(*index) <= setting.HeldHigh()) {
                return static_cast<uint32_t>(*index);
            }
        }
        return Fail(reason, "rychlost " + Quoted(text) + " musí být jedna z " +
                                WritableRangeText(setting) +
                                (held ? " (nebo index0-index255 mimo tabulku)" : ""));
    }
    const std::optional<int32_t> number = platform::ParseInt(text);
    // Held values may use all bits of the registers: k1, two registers wide, takes 0-65535 here
    // but only 1-1000 when it is to be written.
    const uint32_t low = held ? 0 : setting.low;
    const uint32_t high = held ? setting.HeldHigh() : setting.high;
    // The sign is tested before the casts, because a negative number turned unsigned would become
    // a large positive one.
    if (!number || *number < 0 || static_cast<uint32_t>(*number) < low ||
        static_cast<uint32_t>(*number) > high) {
        return Fail(reason, "hodnota " + Quoted(text) + " nastavení " + setting.name +
                                " musí být v rozsahu " + std::to_string(low) + "-" +
                                std::to_string(high));
    }
    return static_cast<uint32_t>(*number);
}

std::string ProfileText(const ProfileValues& values, std::string_view comment) {
    std::ostringstream text;
    text << kProfileHeader << '\n';
    std::istringstream lines{std::string(comment)};
    // Each line of the comment gets its own '#'. Without it, the second line of a longer comment
    // would be parsed as a setting.
    for (std::string line; !comment.empty() && std::getline(lines, line);) {
        text << "# " << line << '\n';
    }
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        text << Settings()[i].name << " = " << SettingValueText(Settings()[i], values[i]) << '\n';
    }
    return text.str();
}

// Cuts one line after another off the front of the view, then checks that no setting is missing.
// Settings may come in any order. The first problem ends the parse, so no partly filled values are
// returned.
std::optional<ProfileValues> ParseProfile(std::string_view text, ProfileError* error) {
    auto fail = [error](int line, std::string reason) -> std::optional<ProfileValues> {
        if (error != nullptr) {
            *error = {line, std::move(reason)};
        }
        return std::nullopt;
    };
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The mark has to go before the first line is compared, since Trim does not remove it. A text
    // shorter than three bytes just gives a shorter substr and no match.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    ProfileValues values{};
    // Zero means not seen yet, which works because lines count from 1. The stored line also serves
    // the message about a repeated name.
    std::array<int, kSettingCount> seenOnLine{};
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without a line feed the rest of the text is the last line. Adding 1 to npos would give
        // 0, remove nothing and loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (lineNumber == 1) {
            // Compared before comments are stripped, so no blank or comment line may precede the
            // header and nothing but blanks may follow it on its line.
            if (Trim(line) != kProfileHeader) {
                return fail(1, std::string("první řádek musí být ") + Quoted(kProfileHeader) +
                                   " (formát a verze profilu)");
            }
            continue;
        }
        // A '#' also ends a line that holds a setting: "k1 = 5 # note" becomes "k1 = 5".
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return fail(lineNumber, "očekáváno \"název = hodnota\", nalezeno " + Quoted(line));
        }
        const std::string_view name = Trim(line.substr(0, equals));
        const Setting* setting = FindSetting(name);
        if (setting == nullptr) {
            return fail(lineNumber, "neznámé nastavení " + Quoted(name));
        }
        // FindSetting returns a pointer into the very array Settings() gives, so the difference is
        // the row number.
        const std::size_t index = static_cast<std::size_t>(setting - Settings().data());
        if (seenOnLine[index] != 0) {
            return fail(lineNumber, "nastavení " + Quoted(name) +
                                        " je uvedeno podruhé (poprvé na "
                                        "řádku " +
                                        std::to_string(seenOnLine[index]) + ")");
        }
        std::string reason;
        // Held lets a module's own profile load even where the dialogs would refuse a value, such
        // as k1 = 0.
        const std::optional<uint32_t> value =
            ParseSettingValue(*setting, line.substr(equals + 1), &reason, ValueRange::Held);
        if (!value) {
            return fail(lineNumber, reason);
        }
        values[index] = *value;
        seenOnLine[index] = lineNumber;
    }
    // The loop never ran: the text was empty or held only the byte order mark.
    if (lineNumber == 0) {
        return fail(1, "prázdný soubor, profil začíná řádkem " + Quoted(kProfileHeader));
    }
    // The search follows table order and names only the first missing setting.
    for (std::size_t i = 0; i < kSettingCount; ++i) {
        if (seenOnLine[i] == 0) {
            return fail(lineNumber, std::string("chybí nastavení ") + Quoted(Settings()[i].name));
        }
    }
    return values;
}

std::optional<ProfileValues> ReadProfileFile(const std::string& path, std::string& error) {
    std::string bytes;
    // A pipe (a FIFO, or <(...) of a shell) is read to its end, as standard input is.
    const bool pipe = path != "-" && platform::KindOf(path) == platform::FileKind::Fifo;
    if (path == "-") {
        bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else if (pipe) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            error = path + ": soubor nelze přečíst: " + data::FileReadErrorText(EIO);
            return std::nullopt;
        }
    } else {
        int reason = 0;
        // Missing and Failed return here, so the parser gets the bytes only after a successful
        // read.
        switch (platform::ReadWholeFile(path, bytes, &reason)) {
        case platform::ReadOutcome::Read:
            break;
        case platform::ReadOutcome::Missing:
            error = path + ": soubor neexistuje";
            return std::nullopt;
        case platform::ReadOutcome::Failed:
            error = path + ": soubor nelze přečíst: " + data::FileReadErrorText(reason);
            return std::nullopt;
        }
    }
    ProfileError profileError;
    std::optional<ProfileValues> values = ParseProfile(bytes, &profileError);
    if (!values) {
        // The parser knows only the line, so the path is added here. On success error keeps its
        // earlier content.
        error = path + ":" + std::to_string(profileError.line) + ": " + profileError.reason;
    }
    return values;
}

} // namespace config::model
