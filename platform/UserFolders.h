#pragma once
// The user's folders of the XDG base directory rules, and making a folder with those above it.

#include <string>
#include <vector>

namespace platform {

// The base directory a variable names (XDG_CONFIG_HOME, XDG_STATE_HOME): its value when that is
// an absolute path (a relative one would follow the current folder, so it counts as unset, as
// does an empty one), else fallback (".config", ".local/state") below the first absolute path
// of homes. Empty when there is none.
std::string BaseDirectory(const std::string& value, const std::vector<std::string>& homes,
                          const std::string& fallback);

// Creates directory and every missing folder above it, each private to the user (0700) as the
// base directory rules ask for folders made on the user's behalf. false with errno set when one
// cannot be made (ENOTDIR when something else already stands in the folder's place).
bool MakeDirectories(const std::string& directory);

} // namespace platform
