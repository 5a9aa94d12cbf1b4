#include "data/SettingsFile.h"

#include "data/ProgramData.h"
#include "platform/ExecutableDirectory.h"
#include "platform/IniFile.h"

#include <array>
#include <vector>

namespace {

constexpr const char* kSectionConnection = "Připojení";
constexpr const char* kSectionCom = "COMx";
constexpr const char* kSectionIsa = "KD-418";
constexpr const char* kSectionLan = "KN-1418";

constexpr const char* kKeyInterface = "Rozhraní";
constexpr const char* kKeyAddress = "Adresa";
constexpr const char* kKeyBaudRate = "Rychlost";
constexpr const char* kKeyBaseAddress = "Bázová adresa";
constexpr const char* kKeyPortNumber = "Číslo portu";
constexpr const char* kKeyIpAddress = "IP adresa";
constexpr const char* kKeyUdpPort = "UDP port";
constexpr const char* kKeyUdpTimeout = "UDP timeout";

// Marks an absent interface name; a file holding this very text counts as holding none.
constexpr const char* kNoInterface = "jkl";

// Interface names, indexed by link kind; matched exactly, case included.
constexpr std::array<const char*, 5> kInterfaceNames = {"COMx", "KD-418", "KD-1418", "KS-1418",
                                                        "KN-1418"};

std::string Integer(int64_t value) {
    return std::to_string(static_cast<int32_t>(value));
}

} // namespace

std::string SettingsFilePath() {
    const std::string directory = platform::ExecutableDirectory();
    // With no known directory there is no safe place for the file: loading and saving then fail.
    return directory.empty() ? std::string() : directory + "/" + kSettingsFileName;
}

bool LoadSettings(TData* data) {
    return LoadSettings(data, SettingsFilePath());
}

bool LoadSettings(TData* data, const std::string& path) {
    if (data == nullptr || path.empty()) {
        return false;
    }
    const platform::IniFile ini(path);
    const std::string name = ini.ReadString(kSectionConnection, kKeyInterface, kNoInterface);
    if (name == kNoInterface) {
        return false;
    }
    // Every entry is read whatever the interface, each over the field's present value; narrow
    // fields keep the low bits of what was read.
    data->ModuleAddress =
        static_cast<uint8_t>(ini.ReadInteger(kSectionConnection, kKeyAddress, data->ModuleAddress));
    data->BaudRate = static_cast<uint32_t>(
        ini.ReadInteger(kSectionConnection, kKeyBaudRate, static_cast<int32_t>(data->BaudRate)));
    data->IsaBaseAddress =
        static_cast<uint16_t>(ini.ReadInteger(kSectionIsa, kKeyBaseAddress, data->IsaBaseAddress));
    data->ComPortNumber =
        static_cast<uint8_t>(ini.ReadInteger(kSectionCom, kKeyPortNumber, data->ComPortNumber));
    data->IpAddress = ini.ReadString(kSectionLan, kKeyIpAddress, data->IpAddress);
    data->UdpPort = static_cast<uint32_t>(
        ini.ReadInteger(kSectionLan, kKeyUdpPort, static_cast<int32_t>(data->UdpPort)));
    data->UdpTimeout = static_cast<uint32_t>(
        ini.ReadInteger(kSectionLan, kKeyUdpTimeout, static_cast<int32_t>(data->UdpTimeout)));

    for (size_t kind = 0; kind < kInterfaceNames.size(); ++kind) {
        if (name == kInterfaceNames[kind]) {
            data->LinkKind = static_cast<uint8_t>(kind);
        }
    }
    return true;
}

bool SaveSettings(TData* data) {
    return SaveSettings(data, SettingsFilePath());
}

bool SaveSettings(TData* data, const std::string& path) {
    if (data == nullptr || path.empty()) {
        return false;
    }
    std::vector<platform::IniEntry> entries;
    const uint8_t kind =
        data->LinkKind < kInterfaceNames.size() ? data->LinkKind : uint8_t{kLinkCom};
    entries.push_back({kSectionConnection, kKeyInterface, kInterfaceNames[kind]});
    switch (kind) {
    case kLinkCom:
        entries.push_back({kSectionCom, kKeyPortNumber, Integer(data->ComPortNumber)});
        break;
    case kLinkIsa:
        entries.push_back({kSectionIsa, kKeyBaseAddress, Integer(data->IsaBaseAddress)});
        break;
    case kLinkLan:
        entries.push_back({kSectionLan, kKeyIpAddress, data->IpAddress});
        entries.push_back({kSectionLan, kKeyUdpPort, Integer(data->UdpPort)});
        entries.push_back({kSectionLan, kKeyUdpTimeout, Integer(data->UdpTimeout)});
        break;
    default: // the PCI card and the USB converter have no parameters of their own
        break;
    }
    entries.push_back({kSectionConnection, kKeyAddress, Integer(data->ModuleAddress)});
    entries.push_back({kSectionConnection, kKeyBaudRate, Integer(data->BaudRate)});
    // One replacement of the file: the save lands whole or leaves the old file as it was.
    return platform::IniFile(path).WriteEntries(entries);
}
