/*
 * Reads and writes the registers as a text file: a header line, then one "register value" pair per
 * line. LoadStateFile fetches the text and leaves the checking to ParseStateText, which changes
 * the caller's registers only when the whole text is valid. StateFileText is the one source of the
 * written form, used both to save and to tell whether a file already has that form.
 */
#include "sim/StateFile.h"

#include "platform/WholeFile.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

// Written and compared as a whole line, so any change to it makes existing files unreadable.
constexpr char kHeader[] = "rt417-sim registers 1";

// A line of a file as an error quotes it: its start only, so that a binary file is not dumped.
std::string Quoted(const std::string& line) {
    constexpr std::size_t kLongest = 40;
    return "\"" + (line.size() > kLongest ? line.substr(0, kLongest) + "..." : line) + "\"";
}

// Decimal digits only: a stream's extraction would take a sign, and wraps "-4294967295" to 1.
bool ParseNumber(std::string_view word, unsigned max, unsigned& number) {
    const char* const end = word.data() + word.size();
    // The cast matters: isdigit is undefined for a negative char, which a byte above 127 can be.
    if (word.empty() || !std::isdigit(static_cast<unsigned char>(word.front()))) {
        return false;
    }
    const std::from_chars_result read = std::from_chars(word.data(), end, number);
    // "12x" fails because reading stops before the end, "4294967296" because it overflows a 32-bit
    // unsigned, and "256" as a value because of max.
    return read.ec == std::errc() && read.ptr == end && number <= max;
}

bool ParseRegisterLine(const std::string& line, unsigned& reg, unsigned& value) {
    std::istringstream in(line);
    std::string regWord;
    std::string valueWord;
    std::string extra;
    // A third word makes the line invalid: "12 255" passes, "12 255 1" does not.
    if (!(in >> regWord >> valueWord) || (in >> extra)) {
        return false;
    }
    return ParseNumber(regWord, kRegisterCount - 1, reg) && ParseNumber(valueWord, 0xFF, value);
}

} // namespace

bool ParseStateText(std::string_view text, RegisterFile& registers, StateTextError& error) {
    auto fail = [&error](int line, std::string reason) {
        error = {line, std::move(reason)};
        return false;
    };
    // Starts from the caller's values, so a register the file does not name keeps its own.
    RegisterFile loaded = registers;
    // 0 means not seen yet, which works because line numbers start at 1.
    std::array<int, kRegisterCount> seenOnLine{};
    int number = 0;
    bool headerSeen = false;
    while (!text.empty()) {
        // A last line without a newline gives npos: substr then takes all the rest, and the text
        // is emptied.
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        // A UTF-8 byte order mark would otherwise make the header comparison fail.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            line.erase(0, 3);
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // The header is the first line that is neither empty nor a comment, so comments may stand
        // above it.
        if (!headerSeen) {
            if (line != kHeader) {
                return fail(number,
                            "not a state file of rt417-sim (first line " + Quoted(line) + ")");
            }
            headerSeen = true;
            continue;
        }
        unsigned reg = 0;
        unsigned value = 0;
        if (!ParseRegisterLine(line, reg, value)) {
            return fail(number,
                        "expected \"<register 0-63> <value 0-255>\", found " + Quoted(line));
        }
        if (seenOnLine[reg] != 0) {
            return fail(number, "register " + std::to_string(reg) + " again (first on line " +
                                    std::to_string(seenOnLine[reg]) + ")");
        }
        seenOnLine[reg] = number;
        loaded[reg] = static_cast<uint8_t>(value);
    }
    if (!headerSeen) {
        return fail(0, "empty, not a state file of rt417-sim");
    }
    registers = loaded;
    return true;
}

StateLoad LoadStateFile(const std::string& path, RegisterFile& registers, std::string& error) {
    std::string text;
    int why = 0;
    switch (platform::ReadWholeFile(path, text, &why)) {
    case platform::ReadOutcome::Missing:
        // Kept apart from Invalid, with error untouched, so that the caller can treat a missing
        // file as no failure.
        return StateLoad::Missing;
    case platform::ReadOutcome::Failed:
        error = path + ": " + std::strerror(why);
        return StateLoad::Invalid;
    case platform::ReadOutcome::Read:
        break;
    }
    StateTextError textError;
    if (!ParseStateText(text, registers, textError)) {
        error = path + (textError.line > 0 ? ":" + std::to_string(textError.line) : "") + ": " +
                textError.reason;
        return StateLoad::Invalid;
    }
    return StateLoad::Loaded;
}

std::string StateFileText(const RegisterFile& registers) {
    std::ostringstream text;
    text << kHeader << "\n# register value\n";
    for (std::size_t r = 0; r < registers.size(); ++r) {
        // Without the cast a uint8_t would be written as a character, not as a number.
        text << r << ' ' << static_cast<unsigned>(registers[r]) << '\n';
    }
    return text.str();
}

// Compares bytes, not values: a file with an extra comment or CRLF line ends may load the same
// registers and still gives false, as does one that cannot be read.
bool IsInSavedForm(const std::string& path, const RegisterFile& registers) {
    std::string bytes;
    return platform::ReadWholeFile(path, bytes) == platform::ReadOutcome::Read &&
           bytes == StateFileText(registers);
}

// Through a symbolic link, as the tool saves its settings: the link stays, its file changes.
// Errors name the file the user gave.
bool SaveStateFile(const std::string& path, const RegisterFile& registers, std::string& error) {
    int why = 0;
    if (!platform::ReplaceWholeFile(path, StateFileText(registers), &why)) {
        error = path + ": " + std::strerror(why);
        return false;
    }
    return true;
}

} // namespace sim
