#pragma once
// One start-up of the tool inside this process, as its main() runs it: the application, the
// main window on the given settings file, shown, the message loop until the window is closed
// (CloseWhenShown closes it once it is on the screen). Writes the monotonic time of each step
// to standard output as "<STEP> <ns>" lines: MAIN, APPLICATION, CREATED, SHOWN, CLOSED.

#include <string>

namespace bench {

// The exit code of the message loop.
int RunStartupSample(const char* programName, const std::string& settingsPath);

} // namespace bench
