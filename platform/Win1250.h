#pragma once
// Windows-1250, the code page of every text that crosses a byte boundary of the tool (the
// settings file, driver text buffers, module identification bytes, the IPv4 text for Init).
// Inside the program texts are UTF-8.

#include <string>
#include <string_view>

namespace platform {

// The character of one Windows-1250 byte. The five bytes the code page leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98) map to U+0081, U+0083, U+0088, U+0090, U+0098, so every byte
// survives a round trip.
char32_t Win1250ToUnicode(unsigned char byte);

// The Windows-1250 byte of a character, or -1 when the code page lacks it.
int UnicodeToWin1250(char32_t character);

// Bytes to UTF-8, one character per byte (a zero byte included).
std::string Win1250ToUtf8(std::string_view bytes);

// The upper-case form of a Windows-1250 letter (Czech letters included); other bytes unchanged.
unsigned char Win1250ToUpper(unsigned char byte);

// The upper-case form of a letter Windows-1250 can hold (ASCII, Latin-1 and Latin Extended-A);
// every other character unchanged.
char32_t Win1250LetterToUpper(char32_t character);

// UTF-8 to bytes; a character Windows-1250 lacks, and each malformed UTF-8 sequence, becomes '?'.
std::string Utf8ToWin1250(std::string_view utf8);

} // namespace platform
