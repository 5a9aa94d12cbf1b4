#pragma once
// The whole service: one MQTT client and one worker per bus. Commands from the broker go to the
// worker of the module's bus (a retained one never: it would be carried out again at every
// connection); a new connection to the broker makes every worker read its modules'
// identification and configuration again. A new configuration is applied bus by bus: the buses
// it leaves as they were keep polling. The Home Assistant discovery of modules this bridge no
// longer serves is removed, from the record of what it published that it keeps on the broker.

#include "bridge/BusPort.h"
#include "bridge/BusWorker.h"
#include "bridge/Config.h"
#include "bridge/Log.h"
#include "bridge/MqttClient.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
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
    using Clock = std::chrono::steady_clock;

    Bridge(BridgeConfig config, PortFactory makePort, LogHandler log);
    ~Bridge();
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    // Opens the configured files, starts the MQTT client and the workers. False with a reason
    // when the service cannot run (nothing is left running then).
    bool Start(std::string& error);
    // Applies a new configuration: buses added, removed or changed are started, stopped or
    // restarted, the others left alone; a new broker or topic prefix starts the MQTT side
    // afresh. False with a reason when it cannot be applied (its files cannot be opened): the
    // running configuration goes on.
    bool Reload(BridgeConfig config, std::string& error);
    // Stops polling, publishes every module and the bridge as offline, waits (at most
    // flushTimeout) for the broker to acknowledge them and says goodbye.
    void Stop(std::chrono::milliseconds flushTimeout = std::chrono::milliseconds(5000));

    // The periodic work of the service's loop: the bridge's state and the modules' health when
    // they are due.
    void Tick();
    // Whether the broker let the bridge in at least once.
    bool EverConnected() const { return everConnected_; }
    // Whether every bus's worker showed itself alive within the limit, or within a few of its
    // bus's time-outs when they are longer (none is stuck).
    bool BusesAlive(Clock::duration limit) const;

    BridgeCounters Counters() const;
    const BridgeConfig& Config() const { return config_; }

private:
    void Route(const std::string& topic, const std::string& payload, bool retained);
    void RefuseRetained(const std::string& topic, const CommandTopic& command);
    // A message on a command topic that names no command of a served module, answered on the
    // module's error topic, or the bridge's own when no module matches.
    void AnswerUnknownCommand(const std::string& topic, bool retained);
    std::shared_ptr<BusWorker> WorkerOf(const std::string& module) const;
    std::shared_ptr<BusWorker> MakeWorker(const BusConfig& bus);
    void PublishDiscovery();
    void ModuleIdentified(const std::string& module, const std::string& ident);
    void RetireDiscovery(const std::vector<std::string>& published);
    void PublishState(bool running);
    void StopWorkers(std::vector<std::shared_ptr<BusWorker>>& workers);

    BridgeConfig config_;
    Topics topics_;
    PortFactory makePort_;
    LogHandler log_;
    std::unique_ptr<MqttClient> client_;
    bool running_ = false;
    std::atomic<bool> everConnected_{false};
    std::atomic<uint64_t> strayCommands_{0}; // command topics answered as unknown
    Clock::time_point started_;
    Clock::time_point nextState_;

    // Guards workers_ and retired_: the client's thread routes commands while a reload
    // changes the buses. Shared, so that a command goes to its worker after the lock is let go.
    mutable std::mutex workersMutex_;
    std::vector<std::shared_ptr<BusWorker>> workers_;
    WorkerCounters retired_; // of the workers a reload stopped

    // Guards the members below (the workers tell identifications from their threads).
    std::mutex discoveryMutex_;
    BridgeConfig discoveryConfig_;              // the configuration discovery was made of
    std::map<std::string, std::string> idents_; // module name -> identification text
    std::set<std::string> discoveryTopics_;     // as published now

    std::set<std::string> retainedCommandsLogged_; // told once each; the client's thread only
};

// The client's options from the configuration and the password read from its file.
MqttOptions ClientOptions(const BridgeConfig& config, const std::string& password);

} // namespace bridge
