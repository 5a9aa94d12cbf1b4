#pragma once
// The broker password, kept in a file of its own so that the configuration can be readable by
// everyone while the secret is not.

#include <string>

namespace bridge {

// Reads the password: the file's first line without its line end. Refused (false, with a
// reason that never contains the password) when the file is not a regular file, when others
// may read or write it, or when it is empty.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& error);

} // namespace bridge
