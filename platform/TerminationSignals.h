#pragma once
// SIGTERM and SIGHUP (logout, a service stopped, the terminal closed) as a request to close the
// program in order, delivered through a pipe so that the handler itself does nothing but write.

#include <cstdint>

namespace platform {

// From now on the first SIGTERM or SIGHUP writes its number as one byte to a pipe whose read end
// is returned (non-blocking, close-on-exec), for the event loop to watch; a second one ends the
// process at once by the signal's default action. -1 when the pipe or the handlers could not be
// set up, and always on Windows, where a windowed program hears of logoff from its windows.
// Installs once; a later call returns the same read end.
std::intptr_t CatchTerminationSignals();

// Reads the signal numbers waiting in the pipe (without blocking); the last of them, or 0 if none.
int TakeTerminationSignal(std::intptr_t readEnd);

} // namespace platform
