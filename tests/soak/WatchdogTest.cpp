// The soak's watchdog must end a hanging run with a message, or a hang would pass unnoticed
// until the test runner's own time-out.

#include "tests/soak/Watchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

void HangIn(const char* name, milliseconds runLimit, milliseconds operationLimit) {
    Watchdog watchdog(runLimit, operationLimit);
    const Watchdog::Operation hanging(watchdog, name);
    std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(WatchdogDeathTest, EndsTheProgramWhenAnOperationHangs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(HangIn("stuck read", milliseconds(60000), milliseconds(20)),
                ::testing::ExitedWithCode(1), "operation stuck read outlasted its limit");
    EXPECT_EXIT(HangIn("last one", milliseconds(20), milliseconds(60000)),
                ::testing::ExitedWithCode(1), "whole run \\(last operation: last one\\)");
}

} // namespace
