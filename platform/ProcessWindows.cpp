#include "platform/Process.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <cstdio>
#include <cstdlib>
#include <io.h>

namespace platform {

unsigned long ProcessId() {
    return ::GetCurrentProcessId();
}

bool StandardErrorIsTerminal() {
    return ::_isatty(::_fileno(stderr)) != 0;
}

std::optional<std::string> EnvironmentValue(const std::string& name) {
    const wchar_t* value = ::_wgetenv(WideText(name).c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>(Utf8Text(value));
}

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
    // The C runtime's copy, which getenv reads (in the program and in the libraries it loads),
    // and the process's own, which children inherit.
    return ::_wputenv_s(WideText(name).c_str(), WideText(value).c_str()) == 0 &&
           ::SetEnvironmentVariableW(WideText(name).c_str(), WideText(value).c_str()) != 0;
}

} // namespace platform
