#pragma once
// A plain libmosquitto client for tests: subscribes to a pattern and records what comes, and
// publishes commands, as a dashboard would.

#include "tests/bridge/Recorder.h"

#include <atomic>
#include <string>

struct mosquitto;

class Subscriber {
public:
    Subscriber(int port, const std::string& pattern);
    ~Subscriber();
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    bool Ok() const { return ok_; }
    void Send(const std::string& topic, const std::string& payload, bool retained = false);

    Recorder messages;

private:
    mosquitto* client_ = nullptr;
    std::atomic<bool> ok_{false};
};
