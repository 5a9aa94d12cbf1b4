#pragma once
// Appending lines to a file that a crash may have cut off mid-line (a journal, a recording).

#include <string_view>

namespace platform {

// Whether the file open at fd (for reading too) ends inside a line: its last byte is no line
// end, so what was appended last was torn. false for an empty file.
bool EndsInsideLine(int fd);

// All of bytes written at fd, going on after a short write or a signal. false with errno set.
bool WriteAll(int fd, std::string_view bytes);

} // namespace platform
