#pragma once
// Whether a journal can be appended to, asked without appending: a file that exists must be a
// regular file this process may write; one that does not must be creatable, its nearest existing
// folder writable. A check that says yes can still meet a full disk later.

#include <string>

namespace journal {

// false with the reason ("/var/x: is a folder", "/ro/journal.jsonl: Read-only file system").
bool CanAppend(const std::string& path, std::string& reason);

} // namespace journal
