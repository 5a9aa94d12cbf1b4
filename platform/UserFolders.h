#pragma once
// The user's folders for configuration and state (the XDG base directory rules on Linux,
// %APPDATA% and %LOCALAPPDATA% on Windows), and making a folder with those above it.

#include <string>
#include <vector>

namespace platform {

// Where one kind of the user's folders lies: the variable that names it, and the folder below
// the user's home that stands in when the variable gives no absolute path.
struct BaseFolderRule {
    const char* variable;  // "XDG_CONFIG_HOME"; "APPDATA" on Windows
    const char* belowHome; // ".config"; "AppData/Roaming" on Windows
};

// The user's configuration (the settings file) and state (the journal of writes).
BaseFolderRule ConfigFolderRule();
BaseFolderRule StateFolderRule();
// The variable naming the user's home: "HOME"; "USERPROFILE" on Windows.
const char* HomeVariable();
// The home folder the system's account records give, for when the variable names none; empty
// when it cannot be told.
std::string AccountHome();

// The base directory a rule's variable names: its value when that is an absolute path (a
// relative one would follow the current folder, so it counts as unset, as does an empty one),
// else fallback (the rule's belowHome) below the first absolute path of homes. Empty when there
// is none.
std::string BaseDirectory(const std::string& value, const std::vector<std::string>& homes,
                          const std::string& fallback);

// Creates directory and every missing folder above it, each private to the user (0700 on Linux)
// as the base directory rules ask for folders made on the user's behalf. false with errno set
// when one cannot be made (ENOTDIR when something else already stands in the folder's place).
bool MakeDirectories(const std::string& directory);

// Whether a program's folder is closed to the user, as Windows keeps an installed program's
// folder (under Program Files): no new file can be made there. Always false on Linux, where an
// installed copy is told by its layout alone.
bool ProtectedProgramFolder(const std::string& directory);

} // namespace platform
