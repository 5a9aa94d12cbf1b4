#pragma once

#include <string>

namespace platform {

// Directory of the running executable, without a trailing separator; empty if it cannot be told.
std::string ExecutableDirectory();

} // namespace platform
