#pragma once
// Waiting inside the user-interface thread: window messages and timers keep running meanwhile.

#include <chrono>
#include <functional>

namespace screenshots {

// Lets window messages run until done() holds or the limit has passed; true when done() held.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);

// Lets window messages and timers run for the given time.
void LetRun(std::chrono::milliseconds duration);

} // namespace screenshots
