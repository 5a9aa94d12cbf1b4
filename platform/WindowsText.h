#pragma once
// What the Windows files of this folder share: UTF-8 <-> UTF-16 at the boundary of the wide-char
// API, and a system error code as the errno value the portable interfaces report. Built only for
// Windows; the header itself needs no Windows header.

#include <string>

namespace platform {

// The UTF-16 form of a UTF-8 text (invalid sequences become U+FFFD).
std::wstring WideText(const std::string& utf8);
// The UTF-8 form of a UTF-16 text.
std::string Utf8Text(const std::wstring& wide);
// The errno value nearest to a GetLastError() code (EIO for one with no near match).
int ErrnoOf(unsigned long windowsError);
// The system's own text for a GetLastError() code, in UTF-8, without the trailing line end.
std::string WindowsErrorText(unsigned long windowsError);

} // namespace platform
