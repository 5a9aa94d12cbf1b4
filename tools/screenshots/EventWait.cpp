/*
 * Waits for a condition, or just for a time, while Qt's events go on being handled.
 */
#include "tools/screenshots/EventWait.h"

#include <QEventLoop>
#include <QTimer>

namespace screenshots {

namespace {
// How often done() is looked at while messages run.
constexpr std::chrono::milliseconds kSlice{10};
} // namespace

// The condition is looked at before the deadline, so one already met succeeds even with a limit of
// zero.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QEventLoop loop;
    QTimer slice;
    QObject::connect(&slice, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The repeating timer ends each exec(), so the loop comes back even when no other event
    // arrives.
    slice.start(kSlice);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        loop.exec();
    }
    return true;
}

void LetRun(std::chrono::milliseconds duration) {
    WaitUntil([] { return false; }, duration);
}

} // namespace screenshots
