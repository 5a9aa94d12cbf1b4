/*
 * Answers questions about the running process through POSIX calls and sets its environment; a
 * variable that is not set gives nullopt, while one set to nothing gives an empty string.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <cstdlib>

namespace platform {

unsigned long ProcessId() {
    return static_cast<unsigned long>(::getpid());
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

} // namespace platform
