#pragma once
// One bus, polled by a thread of its own, so that a slow or silent bus never holds up another.
// The worker reads each module's identification and stored configuration when it first
// answers, polls what the bridge's configuration asks for at fixed rates, publishes every
// sample, marks a module offline after the configured number of failed polls and then probes
// it with a growing pause while the others keep their rate. Commands from the broker are
// carried out between two polls.

#include "bridge/BusPort.h"
#include "bridge/Commands.h"
#include "bridge/Config.h"
#include "bridge/Publisher.h"
#include "bridge/Topics.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bridge {

struct WorkerCounters {
    uint64_t polls = 0;  // polls carried out (each frequency, inputs or status read)
    uint64_t failed = 0; // of which failed
    uint64_t behind = 0; // polls that started a whole interval or more after they were due
    std::chrono::microseconds maxLateness{0}; // the latest start of a poll after its due time
};

class BusWorker {
public:
    using Clock = std::chrono::steady_clock;
    using LogHandler = std::function<void(const std::string& line)>;

    // Commands wait in a queue of at most this many; more are refused as busy.
    static constexpr std::size_t kMaxQueuedCommands = 32;

    BusWorker(BusConfig bus, Topics topics, std::unique_ptr<BusPort> port, Publisher& publisher,
              LogHandler log);
    ~BusWorker();
    BusWorker(const BusWorker&) = delete;
    BusWorker& operator=(const BusWorker&) = delete;

    void Start();
    // Ends the thread after the transaction in progress; then closes the link.
    void Stop();

    const BusConfig& Config() const { return bus_; }
    bool HasModule(const std::string& name) const;

    // A command for one of this bus's modules, straight from the broker: refused on the
    // module's error topic when the module takes no writes, when the payload is not valid or
    // when the queue is full; otherwise carried out on the worker between polls.
    void Submit(const std::string& module, CommandKind kind, const std::string& payload);

    // After the broker came back: identification and configuration read again and published
    // for every module that answers.
    void Refresh();

    // After Stop: every module's online topic set to false (a graceful end).
    void PublishAllOffline();

    WorkerCounters Counters() const;

private:
    enum class Phase { Identify, Polling, Offline };
    enum Item { kFrequency, kInputs, kStatus, kItemCount };

    struct ModuleState {
        ModuleConfig config;
        Phase phase = Phase::Identify;
        std::optional<bool> online; // as last published
        unsigned failures = 0;      // consecutive
        Clock::time_point identifyDue;
        Clock::time_point probeDue;
        std::chrono::milliseconds retryPause{0};
        std::optional<std::chrono::milliseconds> interval[kItemCount];
        Clock::time_point due[kItemCount];
    };

    struct QueuedCommand {
        std::size_t module;
        Command command;
    };

    // What to do next, and when.
    struct Task {
        enum Kind { None, Identify, Poll } kind = None;
        std::size_t module = 0;
        Item item = kFrequency;
        Clock::time_point due = Clock::time_point::max();
    };

    void Run();
    bool OpenLink();
    Task NextTask() const;
    void Identify(ModuleState& module, Clock::time_point now);
    void Poll(ModuleState& module, Item item, Clock::time_point due);
    // Reads one item; publishes it on success. The result code.
    uint32_t ReadAndPublish(ModuleState& module, Item item);
    void Failed(ModuleState& module, uint32_t code, const char* what);
    void SetOnline(ModuleState& module, bool online);
    void Execute(const QueuedCommand& queued);
    void PublishError(const std::string& module, CommandKind kind, const std::string& error);
    std::chrono::milliseconds ShortestInterval(const ModuleState& module) const;
    std::string Topic(const ModuleState& module, const char* leafName) const;
    void Log(const std::string& line) const;

    BusConfig bus_;
    Topics topics_;
    std::unique_ptr<BusPort> port_;
    Publisher& publisher_;
    LogHandler log_;
    std::vector<ModuleState> modules_; // worker thread only
    bool linkOpen_ = false;
    Clock::time_point reopenDue_; // the earliest time an all-silent bus has its link reopened
    std::thread thread_;

    mutable std::mutex mutex_; // guards the members below
    std::condition_variable wake_;
    bool stopping_ = false;
    bool refresh_ = false;
    std::deque<QueuedCommand> commands_;
    WorkerCounters counters_;
};

} // namespace bridge
