#pragma once
// rt417ctl's command line, read with CLI11.

#include "cli/Options.h"

#include <optional>
#include <ostream>

namespace cli {

// Fills options from argv. Gives an exit status when the program should end at once: 0 after
// --help (printed to out), 2 after wrong usage (the reason printed to err).
std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err);

} // namespace cli
