#pragma once
// Where a program's journal is.

#include <functional>
#include <optional>
#include <string>

namespace journal {

// Looks up an environment variable; nullopt when it is not set.
using Environment = std::function<std::optional<std::string>(const char*)>;
Environment ProcessEnvironment();

// The journal of the desktop tool and rt417ctl: RT417_JOURNAL when set, else
// $XDG_STATE_HOME/rt417/journal.jsonl, else ~/.local/state/rt417/journal.jsonl (the base
// directory of platform/UserFolders.h). Empty when none can be named (no absolute HOME).
std::string UserJournalPath(const Environment& environment);

// The journal of a service: in systemd's STATE_DIRECTORY (the first of its list) when set.
// Empty when it is not set.
std::string ServiceJournalPath(const Environment& environment);

} // namespace journal
