/*
 * Finds the place of the settings file and moves the link settings between that file and a TData
 * record. ProcessSettingsPlace gathers the facts about the process, SettingsFilePathFor turns them
 * into a path, and the overloads without a path feed that path to loading and saving. Loading,
 * checking and saving share the section, key and interface names below, so they agree on the
 * format. No state is kept here: the path is worked out afresh on each call and the settings live
 * in the caller's record.
 */
#include "data/SettingsFile.h"

#include "data/ProgramData.h"
#include "data/SaveFailureText.h"
#include "platform/ExecutableDirectory.h"
#include "platform/IniFile.h"
#include "platform/IntText.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <optional>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace data {

namespace {

// These section names and the keys below are the file format itself; changing one makes the
// matching entry in existing files go unread.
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

// Taken relative to the executable's directory, not to the current one.
constexpr const char* kInstalledDriverDirectory = "../lib/rt417";
constexpr const char* kUserSettingsFolder = "rt417";

// Values pass through int32_t, the width in which LoadSettings reads them: 4294967295 is written
// as -1, and casting -1 back to uint32_t gives 4294967295 again.
std::string Integer(int64_t value) {
    return std::to_string(static_cast<int32_t>(value));
}

// An empty path is not absolute, so this one test rejects unset values as well as relative ones.
bool IsAbsolute(const std::string& path) {
    return std::filesystem::u8path(path).is_absolute();
}

// The result is not normalised: "/opt/x/bin" and "../lib/rt417" give "/opt/x/bin/../lib/rt417". An
// absolute name would replace the directory altogether.
std::string Join(const std::string& directory, const std::string& name) {
    return (std::filesystem::u8path(directory) / std::filesystem::u8path(name)).u8string();
}

// The error_code overload makes a missing or unreachable path count as false instead of throwing.
bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool IsDirectory(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The driver libraries' place tells a build tree or unpacked copy from an installed layout.
bool HoldsDriverLibrary(const std::string& directory) {
    for (uint8_t kind = 0; kind < kLinkKindCount; ++kind) {
        // One library of any link kind is enough, since a setup need not hold all of them.
        if (IsFile(std::filesystem::u8path(Join(directory, DriverFileName(kind))))) {
            return true;
        }
    }
    return false;
}

// Unset and empty variables both come back as empty text, which callers treat as unknown.
std::string Environment(const char* name) {
    return platform::EnvironmentValue(name).value_or("");
}

} // namespace

SettingsPlace ProcessSettingsPlace() {
    SettingsPlace place;
    place.executableDirectory = platform::ExecutableDirectory();
    place.configHome = Environment(platform::ConfigFolderRule().variable);
    place.home = Environment(platform::HomeVariable());
    // The account database is asked only when it is needed.
    if (!IsAbsolute(place.home)) {
        place.accountHome = platform::AccountHome();
    }
    // The folder is tested for protection only once it is known to be absolute; an unknown
    // directory counts as unprotected, and SettingsFilePathFor then refuses it anyway.
    place.protectedExecutableDirectory =
        IsAbsolute(place.executableDirectory) &&
        platform::ProtectedProgramFolder(place.executableDirectory);
    return place;
}

std::string UserSettingsDirectory(const SettingsPlace& place) {
    const std::string base = platform::BaseDirectory(
        place.configHome, {place.home, place.accountHome}, platform::ConfigFolderRule().belowHome);
    // An empty base must stay empty: joining it would give the relative path "rt417", which
    // depends on the current directory.
    return base.empty() ? std::string() : Join(base, kUserSettingsFolder);
}

std::string SettingsFilePathFor(const SettingsPlace& place) {
    const std::string& directory = place.executableDirectory;
    // With no known directory the layout cannot be told: there is no safe place for the file.
    if (!IsAbsolute(directory)) {
        return {};
    }
    // A driver library beside the executable outweighs one in the installed folder, and with no
    // library in either place the file stays beside the executable. A protected folder settles the
    // matter before any library is looked for.
    const bool installed = place.protectedExecutableDirectory ||
                           (!HoldsDriverLibrary(directory) &&
                            HoldsDriverLibrary(Join(directory, kInstalledDriverDirectory)));
    if (!installed) {
        return Join(directory, kSettingsFileName);
    }
    const std::string userDirectory = UserSettingsDirectory(place);
    return userDirectory.empty() ? std::string() : Join(userDirectory, kSettingsFileName);
}

std::string SettingsFilePath() {
    return SettingsFilePathFor(ProcessSettingsPlace());
}

bool LoadSettings(TData* data) {
    return LoadSettings(data, SettingsFilePath());
}

// A false result leaves the record untouched, because the interface name is checked before the
// first field is assigned.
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
    // The present value goes in as int32_t and the result is cast back, so a rate above INT32_MAX
    // survives as its own default.
    data->BaudRate = static_cast<uint32_t>(
        ini.ReadInteger(kSectionConnection, kKeyBaudRate, static_cast<int32_t>(data->BaudRate)));
    data->IsaBaseAddress =
        static_cast<uint16_t>(ini.ReadInteger(kSectionIsa, kKeyBaseAddress, data->IsaBaseAddress));
    // For example, 300 in the file becomes port 44 here; SettingsFileProblems is what reports such
    // a value.
    data->ComPortNumber =
        static_cast<uint8_t>(ini.ReadInteger(kSectionCom, kKeyPortNumber, data->ComPortNumber));
    data->IpAddress = ini.ReadString(kSectionLan, kKeyIpAddress, data->IpAddress);
    data->UdpPort = static_cast<uint32_t>(
        ini.ReadInteger(kSectionLan, kKeyUdpPort, static_cast<int32_t>(data->UdpPort)));
    data->UdpTimeout = static_cast<uint32_t>(
        ini.ReadInteger(kSectionLan, kKeyUdpTimeout, static_cast<int32_t>(data->UdpTimeout)));

    // The index of the matching name is the link kind, so "KN-1418" gives 4. An unknown name
    // leaves LinkKind as it was, yet the load still returns true.
    for (size_t kind = 0; kind < kInterfaceNames.size(); ++kind) {
        if (name == kInterfaceNames[kind]) {
            data->LinkKind = static_cast<uint8_t>(kind);
        }
    }
    return true;
}

std::vector<std::string> SettingsFileProblems(const std::string& path,
                                              const std::vector<uint32_t>& rates) {
    std::vector<std::string> problems;
    const platform::IniFile ini(path);
    // A line break cannot be part of a stored value, so this default tells an absent entry from
    // one that is present but empty.
    constexpr const char* kAbsent = "\n";
    const auto problem = [&](const char* section, const char* key, const std::string& value,
                             const std::string& reason) {
        problems.push_back(path + ": [" + section + "] " + key + " = " + value + ": " + reason);
    };
    const std::string name = ini.ReadString(kSectionConnection, kKeyInterface, kAbsent);
    if (name != kAbsent &&
        std::find(kInterfaceNames.begin(), kInterfaceNames.end(), name) == kInterfaceNames.end()) {
        std::string names;
        // The list of valid names is built from the table, so the message follows any change to
        // it.
        for (const char* known : kInterfaceNames) {
            names += (names.empty() ? "" : ", ") + std::string(known);
        }
        problem(kSectionConnection, kKeyInterface, name, "neznámé rozhraní (platí " + names + ")");
    }
    // The bounds are 64-bit, so comparing them with a parsed int32_t loses nothing.
    struct Range {
        const char* section;
        const char* key;
        int64_t low;
        int64_t high;
    };
    // Some limits are tighter than the field: 0 fits ComPortNumber and UdpPort but is reported,
    // and a time-out above 65535 is reported although UdpTimeout has 32 bits.
    const Range ranges[] = {
        {kSectionConnection, kKeyAddress, 0, 255}, {kSectionConnection, kKeyBaudRate, 1, INT32_MAX},
        {kSectionIsa, kKeyBaseAddress, 0, 0xFFFF}, {kSectionCom, kKeyPortNumber, 1, 255},
        {kSectionLan, kKeyUdpPort, 1, 65535},      {kSectionLan, kKeyUdpTimeout, 0, 65535},
    };
    // Absent entries are fine, as loading keeps the present value for them. The tests form one
    // chain, so an entry yields at most one problem: an address of 257 parses, then fails 0-255.
    for (const Range& range : ranges) {
        const std::string text = ini.ReadString(range.section, range.key, kAbsent);
        if (text == kAbsent) {
            continue;
        }
        const std::optional<int32_t> value = platform::ParseIniInt(text);
        if (!value) {
            problem(range.section, range.key, text, "není číslo");
        } else if (*value < range.low || *value > range.high) {
            problem(range.section, range.key, text,
                    "mimo rozsah " + std::to_string(range.low) + "-" + std::to_string(range.high));
        } else if (std::string_view(range.key) == kKeyBaudRate &&
                   std::find(rates.begin(), rates.end(), static_cast<uint32_t>(*value)) ==
                       rates.end()) {
            // Reached only for a rate of at least 1, so the cast to uint32_t is exact. With an
            // empty rates list, every rate in range ends here.
            problem(range.section, range.key, text, "rychlost, kterou modul nezná");
        }
    }
    return problems;
}

bool SaveSettings(TData* data) {
    return SaveSettings(data, SettingsFilePath());
}

bool SaveSettings(TData* data, const std::string& path) {
    // The reason for a failure is dropped; callers that must show it use SaveSettingsTelling.
    return data != nullptr && SaveSettingsTelling(data, path).complete;
}

SettingsSave SaveSettingsTelling(TData* data, const std::string& path) {
    SettingsSave save;
    if (data == nullptr) {
        // Without a record the save is incomplete but carries no reason, so a caller cannot count
        // on having a text to show.
        return save;
    }
    if (path.empty()) {
        save.reason = NoSettingsPlaceText();
        return save;
    }
    std::vector<platform::IniEntry> entries;
    // A link kind outside the table is saved as the COM port, which also keeps the index below in
    // bounds: 7 is stored as "COMx" with ComPortNumber. The record itself is not corrected.
    const uint8_t kind =
        data->LinkKind < kInterfaceNames.size() ? data->LinkKind : uint8_t{kLinkCom};
    entries.push_back({kSectionConnection, kKeyInterface, kInterfaceNames[kind]});
    // Only the parameters of the chosen kind are handed over for writing; address and baud rate
    // follow for every kind.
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
    // The user's folder may not exist yet on a first run; elsewhere a missing folder is an error.
    // Paths are UTF-8 on every system (Windows would read a plain string in its code page).
    const std::filesystem::path directory = std::filesystem::u8path(path).parent_path();
    // The tests run left to right, so folders are created only when the parent is missing and
    // equals the user's folder. A bare file name has an empty parent and skips this. The
    // comparison goes by the path's spelling, so another spelling of the same folder is not
    // created.
    if (!directory.empty() && !IsDirectory(directory) &&
        directory == std::filesystem::u8path(UserSettingsDirectory(ProcessSettingsPlace())) &&
        !platform::MakeDirectories(directory.u8string())) {
        // errno must be read before any other call can overwrite the cause left by
        // MakeDirectories.
        save.reason = FileErrorText(errno);
        return save;
    }
    // One replacement of the file: the save lands whole or leaves the old file as it was, and one
    // value the file cannot keep costs only that value.
    const platform::IniWriteOutcome written = platform::IniFile(path).Write(entries);
    if (!written.written) {
        save.reason = FileErrorText(written.error);
        return save;
    }
    // Reaching this point means the file was replaced, even if entries were skipped. Their
    // sentences are joined by single spaces, so complete being false together with a reason does
    // not prove that the old file is still there.
    for (const platform::IniEntry& skipped : written.skipped) {
        save.reason +=
            (save.reason.empty() ? "" : " ") + SkippedEntryText(skipped.section, skipped.key);
    }
    save.complete = written.skipped.empty();
    return save;
}

} // namespace data
