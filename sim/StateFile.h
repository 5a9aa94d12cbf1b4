#pragma once
// The state file that keeps the module's registers between runs: a text file, one line per
// register ("<register> <value>", both decimal) under a header line; '#' starts a comment.

#include "sim/ModuleRegisters.h"

#include <string>

namespace sim {

enum class StateLoad {
    Loaded,
    Missing, // no such file: the registers keep what they held
    Invalid, // unreadable or damaged: error says why, the registers are unchanged
};

// Registers missing from the file keep their value in registers.
StateLoad LoadStateFile(const std::string& path, RegisterFile& registers, std::string& error);

// Replaces the file as a whole (temporary file, then rename), so a failed save never leaves a
// damaged file behind. A symbolic link at path is written through, not replaced.
bool SaveStateFile(const std::string& path, const RegisterFile& registers, std::string& error);

} // namespace sim
