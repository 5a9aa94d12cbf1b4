#pragma once
// The state file that keeps the module's registers between runs: a text file, one line per
// register ("<register> <value>", both decimal) under a header line; '#' starts a comment.

#include "sim/ModuleRegisters.h"

#include <string>
#include <string_view>

namespace sim {

enum class StateLoad {
    Loaded,
    Missing, // no such file: the registers keep what they held
    Invalid, // unreadable or damaged: error says why, the registers are unchanged
};

struct StateTextError {
    int line = 0;       // 1-based; 0 when the text holds no line but blanks and comments
    std::string reason; // English, without the file name or line
};

// Reads the text of a state file onto registers, which are left unchanged on failure.
bool ParseStateText(std::string_view text, RegisterFile& registers, StateTextError& error);

// The file is read as written: a byte-order mark, CR LF line ends, comments, blank lines, any
// order and registers left out (they keep their value in registers) are accepted; a register
// given twice is refused with both line numbers.
StateLoad LoadStateFile(const std::string& path, RegisterFile& registers, std::string& error);

// The file's text as a save writes it: the header, then every register in order.
std::string StateFileText(const RegisterFile& registers);

// Whether the file at path holds exactly StateFileText(registers): a save would leave it as it is.
bool IsInSavedForm(const std::string& path, const RegisterFile& registers);

// Replaces the file as a whole (temporary file, then rename), so a failed save never leaves a
// damaged file behind. A symbolic link at path is written through, not replaced; a file this
// process may not write is left as it is.
bool SaveStateFile(const std::string& path, const RegisterFile& registers, std::string& error);

} // namespace sim
