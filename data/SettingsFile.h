#pragma once
// The settings file W_rt417.ini: the link settings kept between runs.

#include <string>
#include <vector>

namespace data {

struct TData;

inline constexpr const char* kSettingsFileName = "W_rt417.ini";

// What decides where the settings file lies. Empty means unset or unknown.
struct SettingsPlace {
    // The running executable's directory.
    std::string executableDirectory;
    // $XDG_CONFIG_HOME (%APPDATA% on Windows); only an absolute value counts.
    std::string configHome;
    // $HOME (%USERPROFILE% on Windows); only an absolute value counts.
    std::string home;
    // The user's home directory in the account database, used when $HOME is of no use.
    std::string accountHome;
    // The executable's directory is closed to the user, as Windows keeps a program installed
    // under Program Files; never so on Linux.
    bool protectedExecutableDirectory = false;
};

// The place of this process: the executable's folder, the environment and the account database.
SettingsPlace ProcessSettingsPlace();

// The user's own folder for the file: $XDG_CONFIG_HOME/rt417, else <home>/.config/rt417
// (%APPDATA%\rt417, else <home>\AppData\Roaming\rt417 on Windows); empty when no absolute home
// is known.
std::string UserSettingsDirectory(const SettingsPlace& place);

// Where the file lies for the given place. Beside the executable, unless the executable runs
// from an installed layout (no driver library beside it, driver libraries in ../lib/rt417/), or
// from a folder closed to the user, whose program folder is not the user's: then in
// UserSettingsDirectory. Empty when there is no
// safe place, in which case loading and saving fail.
std::string SettingsFilePathFor(const SettingsPlace& place);

// Where the tool keeps its settings file: SettingsFilePathFor(ProcessSettingsPlace()).
std::string SettingsFilePath();

// True when the file held an interface name; false otherwise and without a record.
bool LoadSettings(TData* data);
bool LoadSettings(TData* data, const std::string& path);

// Entries of the file that LoadSettings would wrap or replace unseen (an address of 257, an
// unknown interface name, a text where a number belongs, a rate outside rates), each as
// "<path>: [<section>] <key> = <value>: <reason>" in Czech. Empty when every entry present is
// taken as written. The tool's windows read the file as they always have; the command-line
// programs refuse such a file.
std::vector<std::string> SettingsFileProblems(const std::string& path,
                                              const std::vector<uint32_t>& rates);

// What became of a save.
struct SettingsSave {
    // Every entry was stored.
    bool complete = false;
    // When not, why, in Czech sentences for the user (one per failure).
    std::string reason;
};

// Stores every entry the file can keep in one replacement of the file (an entry it cannot keep,
// such as a value with a line break, is skipped), or leaves the old file whole when the file
// cannot be written. A path in this process's UserSettingsDirectory gets its missing folders
// created (mode 0700); any other missing folder is a failure. An empty path has no safe place.
SettingsSave SaveSettingsTelling(TData* data, const std::string& path);

// False without a record, and when not every entry was stored.
bool SaveSettings(TData* data);
bool SaveSettings(TData* data, const std::string& path);

} // namespace data
