#pragma once
// The running program: its number, its standard error stream and its environment.

#include <optional>
#include <string>

namespace platform {

// The system's number of this process.
unsigned long ProcessId();

// Whether standard error goes to a terminal (a console on Windows), where a person reads it.
bool StandardErrorIsTerminal();

// The value of an environment variable (UTF-8), or nothing when it is not set.
std::optional<std::string> EnvironmentValue(const std::string& name);

// Sets an environment variable for this process and what it loads; false when it cannot.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

} // namespace platform
