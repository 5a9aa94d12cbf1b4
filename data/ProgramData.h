#pragma once
// The program data record: everything the tool knows about the current run. One record exists
// per run; the main window owns it and every window works on it through a pointer.

#include "data/LinkKinds.h"
#include "driver_abi/OpenCells.h"

#include <array>
#include <cstdint>
#include <string>

namespace data {

// The tool's copy of the settings stored in the module.
struct ConfigImage {
    uint8_t Address = 0;
    uint8_t BaudIndex = 0;
    uint8_t FreqRange = 0;
    uint16_t K1 = 0;
    uint16_t K2 = 0;
    std::array<uint8_t, 3> OutFunction{};
    std::array<uint32_t, 3> DeactLimit{};
    std::array<uint32_t, 3> ActLimit{};
    uint32_t DinNegation = 0;
    uint32_t DoutNegation = 0;
    uint32_t DoutInitial = 0;

    friend bool operator==(const ConfigImage& a, const ConfigImage& b);
    friend bool operator!=(const ConfigImage& a, const ConfigImage& b) { return !(a == b); }
};

// A new record has every text empty and every number 0; SetDefaults gives it its defaults.
// Texts are UTF-8.
struct TData {
    uint8_t LinkKind = 0;
    uint8_t ModuleAddress = 0;
    uint32_t BaudRate = 0;
    uint16_t IsaBaseAddress = 0;
    uint8_t ComPortNumber = 0;
    std::string IpAddress;
    uint32_t UdpPort = 0;
    uint32_t UdpTimeout = 0;
    std::string StatusText;
    uint32_t LinkHandle = 0;
    bool Connected = false;
    std::string ModuleIdent;
    driver_abi::OpenCells OpenParams{};
    ConfigImage Image{};
};

// The LAN converter's factory address (a private address; nothing in the tests sends to it).
inline constexpr const char* kDefaultIpAddress = "192.168.1.10";

// Program status messages, indexed by status number.
inline constexpr std::array<const char*, 2> kProgramStatusMessages = {
    "V pořádku",
    "Nelze vytvořit datové struktury programu",
};

// Sets every field but ModuleIdent to its default; does nothing without a record.
void SetDefaults(TData* data);

// A configuration image holding the defaults.
ConfigImage DefaultImage();

} // namespace data
