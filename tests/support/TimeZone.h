/*
 * Sets TZ in the process environment while the object lives and calls tzset after each change;
 * overlapping objects must end in reverse order of creation.
 */
#pragma once
// The time zone for one test, the machine's restored after.

#include <cstdlib>
#include <ctime>
#include <string>

namespace testsupport {

class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
            hadOld_ = true;
        }
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~TimeZone() {
        if (hadOld_) {
            ::setenv("TZ", old_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::string old_;
    // Tells a TZ that was unset from one set to an empty string.
    bool hadOld_ = false;
};

} // namespace testsupport
