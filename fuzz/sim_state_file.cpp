// Fuzzes the simulator's state file (rt417-sim --state). Input: the bytes of the file. Any
// bytes give the 64 registers or an error naming the first faulty line (no line only when the
// text holds nothing but blanks and comments), and the registers stay as they were on an error.
// A file is read as written: its registers left out keep the values they held, a byte-order
// mark or CR LF line ends change nothing, and each register line is two decimal numbers, a
// register 0-63 and a value 0-255. What a save writes reads back as the same registers.

#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzText.h"
#include "sim/StateFile.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using fuzz::FirstLines;
using fuzz::LineCount;
using fuzz::Require;
using sim::RegisterFile;
using sim::StateTextError;

namespace {

struct Outcome {
    bool loaded = false;
    RegisterFile registers{};
    StateTextError error;
};

Outcome Load(std::string_view text, const RegisterFile& start) {
    Outcome outcome;
    outcome.registers = start;
    outcome.loaded = sim::ParseStateText(text, outcome.registers, outcome.error);
    if (!outcome.loaded) {
        Require(outcome.registers == start && !outcome.error.reason.empty());
    }
    return outcome;
}

bool Same(const Outcome& a, const Outcome& b) {
    return a.loaded == b.loaded && a.registers == b.registers && a.error.line == b.error.line;
}

std::string WithCrLf(std::string_view text) {
    std::string converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) {
            converted += '\r';
        }
        converted += text[i];
    }
    return converted;
}

// A register line as the help describes it, read apart from the simulator's reader: blanks,
// digits, blanks, digits, blanks. Nothing when it is not one, or out of range.
std::optional<std::pair<unsigned, unsigned>> RegisterLine(std::string_view line) {
    unsigned numbers[2] = {};
    std::size_t at = 0;
    for (unsigned& number : numbers) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) {
            ++at;
        }
        const std::size_t first = at;
        uint64_t value = 0;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9') {
            value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(line[at] - '0'), 1000);
            ++at;
        }
        if (at == first ||
            (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at])))) {
            return std::nullopt;
        }
        number = static_cast<unsigned>(value);
    }
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) {
        ++at;
    }
    if (at != line.size() || numbers[0] > 63 || numbers[1] > 255) {
        return std::nullopt;
    }
    return std::make_pair(numbers[0], numbers[1]);
}

// Every line after the header that is not blank or a comment is a register line of the help's
// form, and the registers hold what the lines say.
bool HoldsWhatTheLinesSay(std::string_view text, const RegisterFile& registers) {
    bool header = false;
    for (int number = 1; !text.empty(); ++number) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
            line.remove_prefix(3);
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!header) {
            header = true;
            continue;
        }
        const auto entry = RegisterLine(line);
        if (!entry || registers[entry->first] != entry->second) {
            return false;
        }
    }
    return header;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Two starting files that differ in every register: a register the text names ends up alike
    // in both, one it leaves out keeps each file's own value.
    RegisterFile factory = sim::FactoryRegisters();
    RegisterFile other{};
    for (std::size_t r = 0; r < other.size(); ++r) {
        other[r] = static_cast<uint8_t>(~factory[r]);
    }
    const Outcome outcome = Load(text, factory);
    const Outcome fromOther = Load(text, other);
    Require(outcome.loaded == fromOther.loaded && outcome.error.line == fromOther.error.line);

    Require(Same(outcome, Load(WithCrLf(text), factory)));
    if (text.substr(0, 3) != "\xEF\xBB\xBF") {
        Require(Same(outcome, Load("\xEF\xBB\xBF" + std::string(text), factory)));
    }

    if (!outcome.loaded) {
        Require(outcome.error.line >= 0 && outcome.error.line <= LineCount(text));
        if (outcome.error.line > 0) {
            // The lines before the faulty one hold no fault, though perhaps no header yet.
            const Outcome before = Load(FirstLines(text, outcome.error.line - 1), factory);
            Require(before.loaded || before.error.line == 0);
        }
        return 0;
    }

    for (std::size_t r = 0; r < factory.size(); ++r) {
        const bool named = outcome.registers[r] == fromOther.registers[r];
        Require(named ||
                (outcome.registers[r] == factory[r] && fromOther.registers[r] == other[r]));
    }
    Require(HoldsWhatTheLinesSay(text, outcome.registers));
    const Outcome saved = Load(sim::StateFileText(outcome.registers), other);
    Require(saved.loaded && saved.registers == outcome.registers);
    return 0;
}
