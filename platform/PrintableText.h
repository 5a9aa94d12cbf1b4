#pragma once
// Text from outside (a state file's line, a path, an option) made safe to print on a terminal.

#include <string>
#include <string_view>

namespace platform {

// Keeps printable ASCII and well-formed UTF-8 of printable characters; every other byte (control
// characters, C1 controls, bytes of broken UTF-8) becomes \xNN, and a backslash becomes \\, so an
// escape sequence in the text cannot act on the terminal and the text can still be read back.
std::string Printable(std::string_view text);

} // namespace platform
