#pragma once
// Ends the test program with a message, rather than letting it hang, when one operation or the
// whole run outlasts its limit. Operations are timed so the longest of each kind can be shown.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class Watchdog {
public:
    using Clock = std::chrono::steady_clock;

    Watchdog(std::chrono::milliseconds runLimit, std::chrono::milliseconds operationLimit);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Watches one operation for as long as it lives.
    class Operation {
    public:
        Operation(Watchdog& watchdog, std::string name);
        ~Operation();
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;

    private:
        Watchdog& watchdog_;
        std::string name_;
        Clock::time_point start_;
    };

    // The longest duration seen for each operation name.
    std::map<std::string, Clock::duration> Longest() const;

private:
    void Watch();
    [[noreturn]] static void GiveUp(const std::string& what);

    const Clock::time_point runDeadline_;
    const std::chrono::milliseconds operationLimit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::string current_;
    std::optional<Clock::time_point> operationDeadline_;
    std::map<std::string, Clock::duration> longest_;
    std::thread thread_;
};
