#pragma once
// The whole service: one MQTT client and one worker per bus. Commands from the broker go to the
// worker of the module's bus; a new connection to the broker makes every worker read its
// modules' identification and configuration again.

#include "bridge/BusPort.h"
#include "bridge/BusWorker.h"
#include "bridge/Config.h"
#include "bridge/MqttClient.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bridge {

using PortFactory = std::function<std::unique_ptr<BusPort>(const BusConfig& bus)>;

struct BridgeCounters {
    WorkerCounters polls; // summed over the buses
    MqttCounters mqtt;
};

class Bridge {
public:
    using LogHandler = std::function<void(const std::string& line)>;

    Bridge(BridgeConfig config, PortFactory makePort, LogHandler log);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Reads the password file, starts the MQTT client and the workers. False with a reason
    // when the service cannot run (nothing is left running then).
    bool Start(std::string& error);
    // Stops the workers, publishes every module and the bridge as offline, says goodbye to the
    // broker.
    void Stop();

    BridgeCounters Counters() const;

private:
    void Route(const std::string& topic, const std::string& payload);

    BridgeConfig config_;
    Topics topics_;
    PortFactory makePort_;
    LogHandler log_;
    std::unique_ptr<MqttClient> client_;
    std::vector<std::unique_ptr<BusWorker>> workers_;
    bool running_ = false;
};

// The client's options from the configuration and the password read from its file.
MqttOptions ClientOptions(const BridgeConfig& config, const std::string& password);

} // namespace bridge
