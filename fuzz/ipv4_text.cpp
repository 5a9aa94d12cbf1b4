// Fuzzes the driver's reading of the converter's IPv4 text, which arrives from the caller of Init
// as a bare pointer. Input: the text. It is read once terminated, and once as exactly 16 bytes
// with no terminating zero, where the parser promises to stop without reading past them.

#include "drivers/core/Ipv4Text.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

using fuzz::Require;

namespace {

constexpr std::size_t kLongestRead = 16;

std::string Dotted(uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// Parses text, of which the parser may read the first available bytes; a success must be the
// address printed again, since only the one way of writing an address is taken.
void Check(const char* text, std::size_t available) {
    if (const std::optional<uint32_t> address = drivers::ParseIpv4(text)) {
        const std::size_t length = std::find(text, text + available, '\0') - text;
        Require(length < available && Dotted(*address) == std::string(text, length));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Check(text.c_str(), text.size() + 1);

    // A heap block of exactly 16 bytes: the address sanitizer stops any read past its end.
    const auto unterminated = std::make_unique<char[]>(kLongestRead);
    std::fill_n(unterminated.get(), kLongestRead, '1');
    std::copy_n(data, std::min(size, kLongestRead), unterminated.get());
    Check(unterminated.get(), kLongestRead);
    return 0;
}
