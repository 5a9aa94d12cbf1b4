#pragma once
// The five kinds of link and the driver library that serves each. A library's file name is its
// stem followed by ".DLL" and its entries are named with the stem and "_" (LKN1418_Init).

#include <array>
#include <cstdint>
#include <string>

namespace data {

// Link kinds.
enum : uint8_t {
    kLinkCom = 0,
    kLinkIsa = 1,
    kLinkPci = 2,
    kLinkUsb = 3,
    kLinkLan = 4,
};

inline constexpr uint8_t kLinkKindCount = 5;

// Stems of the driver libraries, indexed by link kind.
inline constexpr std::array<const char*, kLinkKindCount> kDriverStems = {
    "LSER418", "LKD418", "LKD1418", "LKS1418", "LKN1418"};

// The file name of a kind's driver library ("LKN1418.DLL"), or empty for a kind above 4.
inline std::string DriverFileName(uint8_t kind) {
    return kind < kLinkKindCount ? std::string(kDriverStems[kind]) + ".DLL" : std::string();
}

// The prefix of a kind's entry names ("LKN1418_"), or empty for a kind above 4.
inline std::string DriverEntryPrefix(uint8_t kind) {
    return kind < kLinkKindCount ? std::string(kDriverStems[kind]) + "_" : std::string();
}

} // namespace data
