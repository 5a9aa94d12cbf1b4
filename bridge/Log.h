#pragma once
// How the bridge's parts report: a level and one English line. The service decides where the
// lines go (standard error, with journald's priority prefixes under systemd).

#include <functional>
#include <string>

namespace bridge {

enum class LogLevel { Error, Warning, Info };

using LogHandler = std::function<void(LogLevel level, const std::string& line)>;

} // namespace bridge
