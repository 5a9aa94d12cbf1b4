#pragma once
// What rt417 answers without starting: --help and --version (-h, -V), on standard output, before
// any window, settings file or display is touched. Every other argument is left to the toolkit.

#include <optional>
#include <ostream>

namespace app {

// The exit status when an argument asked for help or the version (printed to out; 1 when out
// could not be written), nothing when the program should start.
std::optional<int> AnswerStartOptions(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err);

} // namespace app
