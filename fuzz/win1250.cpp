// Fuzzes the Windows-1250 codec. Input: taken once as bytes of the code page and once as UTF-8.

#include "platform/Win1250.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // Any bytes survive the way through UTF-8 unchanged.
    Require(platform::Utf8ToWin1250(platform::Win1250ToUtf8(input)) == input);

    // Any UTF-8, even malformed, gives at most one byte per input byte. Where nothing was
    // replaced by '?', the characters come back exactly: the decoder took no overlong form and
    // no surrogate as a character.
    const std::string bytes = platform::Utf8ToWin1250(input);
    Require(bytes.size() <= input.size());
    if (std::count(bytes.begin(), bytes.end(), '?') ==
        std::count(input.begin(), input.end(), '?')) {
        Require(platform::Win1250ToUtf8(bytes) == input);
    }
    return 0;
}
