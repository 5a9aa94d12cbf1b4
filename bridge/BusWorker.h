#pragma once
// One bus, polled by a thread of its own, so that a slow or silent bus never holds up another.
// The worker reads each module's identification and stored configuration when it first
// answers, polls what the bridge's configuration asks for at fixed rates and publishes every
// sample. A module is online while its polls answer: after the configured number of failed polls
// in a row it is offline and probed with a growing pause while the others keep their rate; one
// that answers its identification but none of its polls backs off the same way instead of
// coming and going. A poll kind that keeps failing while the others answer is reported in the
// module's health. Commands from the broker are carried out between two polls.

#include "bridge/BusPort.h"
#include "bridge/Commands.h"
#include "bridge/Config.h"
#include "bridge/Drift.h"
#include "bridge/Log.h"
#include "bridge/ModuleTopics.h"
#include "bridge/Payloads.h"
#include "bridge/Publisher.h"
#include "bridge/ResultWords.h"
#include "bridge/Topics.h"
#include "journal/Write.h"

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
    uint64_t commands = 0;                    // commands carried out
    uint64_t commandsRefused = 0;             // commands refused or failed
    uint64_t modulesOnline = 0;               // at the moment
};

class BusWorker {
public:
    using Clock = std::chrono::steady_clock;

    // Commands wait in a queue of at most this many; more are refused as busy.
    static constexpr std::size_t kMaxQueuedCommands = 32;
    // A bus that falls behind its poll rates is warned of at most this often.
    static constexpr std::chrono::seconds kBehindWarningPause{60};

    BusWorker(BusConfig bus, Topics topics, std::unique_ptr<BusPort> port, Publisher& publisher,
              LogHandler log);
    ~BusWorker();
    BusWorker(const BusWorker&) = delete;
    BusWorker& operator=(const BusWorker&) = delete;

    // Told of a module's identification text when it is first read or has changed (on the
    // worker's thread). Set before Start.
    using IdentHandler = std::function<void(const std::string& module, const std::string& ident)>;
    void OnIdentified(IdentHandler handler) { onIdentified_ = std::move(handler); }

    void Start();
    // Ends the thread after the transaction in progress; then closes the link.
    void Stop();

    const BusConfig& Config() const { return bus_; }
    bool HasModule(const std::string& name) const;

    // A command for one of this bus's modules, straight from the broker: refused on the
    // module's error topic when the module takes no writes, when the payload is not valid or
    // when the queue is full; otherwise carried out on the worker between polls.
    void Submit(const std::string& module, const CommandTopic& command, const std::string& payload);

    // After the broker came back: identification and configuration read again and published
    // for every module that answers.
    void Refresh();
    // Every module's health published again (the bridge's periodic state).
    void RequestHealth();

    // After Stop: every module's online topic set to offline (a graceful end).
    void PublishAllOffline();

    WorkerCounters Counters() const;
    // The last time the worker's thread was seen working or waiting normally; a thread stuck
    // in a driver call leaves it behind.
    Clock::time_point Heartbeat() const { return Clock::time_point(Clock::duration(beat_)); }

private:
    enum class Phase { Identify, Polling, Offline };
    enum Item { kFrequency, kInputs, kStatus, kItemCount };

    // The pause before the first probe of a module that went offline is its shortest poll
    // interval, but never below this.
    static constexpr std::chrono::milliseconds kMinRetryPause{100};
    // The first pause before a link that failed to open is tried again; it grows to retry_max.
    // An all-silent bus has its link reopened no more often than this either.
    static constexpr std::chrono::milliseconds kLinkRetryPause{1000};
    // The longest the thread sleeps without showing it is alive (the service's watchdog).
    static constexpr std::chrono::milliseconds kLongestSleep{1000};
    static const char* ItemLeaf(int item);

    struct ItemState {
        std::optional<std::chrono::milliseconds> interval;
        Clock::time_point due;
        unsigned failures = 0; // consecutive
        bool failing = false;  // reported as failing
    };

    struct ModuleState {
        ModuleConfig config;
        Phase phase = Phase::Identify;
        std::optional<bool> online; // as last published
        unsigned failures = 0;      // consecutive, of any kind
        bool answeredPoll = false;  // since the last identification
        bool identOnly = false;     // reported as answering its identification only
        Clock::time_point identifyDue;
        Clock::time_point probeDue;
        std::chrono::milliseconds retryPause{0};
        ItemState items[kItemCount];
        std::optional<WallClock::time_point> lastGoodPoll;
        std::optional<std::string> lastIdent;       // as last published
        std::optional<data::ConfigImage> lastImage; // as last published
        std::optional<OutputsState> outputs;        // as last known
        std::optional<links::Result> lastFailure;   // the last that made news
        std::string lastFailedPoll;                 // what it was (a poll kind, identification)
        bool republish = false; // ident and config published at the next identification
        std::optional<std::vector<DriftItem>> lastDrift; // as last published
        Clock::time_point driftDue;                      // the next comparison with the profile
        ModuleTopics topics;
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
    void Beat();
    // The module's drift from its profile, published when it changed (or when forced).
    void PublishDrift(ModuleState& module, const data::ConfigImage& image, bool force,
                      WallClock::time_point when);
    // config/apply: the module's desired profile written, on record in the journal.
    void Apply(ModuleState& module);
    // A write to the module for the journal (journalPath_, which may be empty).
    journal::Write JournalWrite(const ModuleState& module, std::string operation) const;
    // Opens the bus's link; on failure every module is offline. The Open's result.
    links::Result OpenLink();
    Task NextTask() const;
    void Identify(ModuleState& module, Clock::time_point now);
    void Poll(ModuleState& module, Item item, Clock::time_point due);
    // Reads one item; publishes it on success. The read's result.
    links::Result ReadAndPublish(ModuleState& module, Item item);
    void PollAnswered(ModuleState& module, Item item);
    void PollFailed(ModuleState& module, Item item, const links::Result& failure);
    void Failed(ModuleState& module, const links::Result& failure, const char* what);
    void GoOffline(ModuleState& module, const links::Result& failure, const char* what);
    void SetOnline(ModuleState& module, bool online);
    void PublishHealth(const ModuleState& module);
    void PublishOutputs(const ModuleState& module);
    void Execute(const QueuedCommand& queued);
    // A command refused, nothing written: said on the module's error topic, and for an apply on
    // its result topic too ("refused"), so that whoever asked for it hears on either.
    void Refuse(const std::string& module, const std::string& command, const std::string& why);
    // A command that failed or was refused: said on the module's error topic and counted.
    void Report(const std::string& module, const std::string& command, const std::string& why,
                const std::optional<links::Result>& failure = std::nullopt);
    // The topic of a polled item.
    static const std::string& ItemTopic(const ModuleState& module, Item item);
    void NoteBehind(Clock::time_point now, std::chrono::microseconds lateness);
    std::chrono::milliseconds ShortestInterval(const ModuleState& module) const;
    std::string ModuleName(const ModuleState& module) const;
    void Log(LogLevel level, const std::string& line) const;

    BusConfig bus_;
    Topics topics_;
    std::unique_ptr<BusPort> port_;
    Publisher& publisher_;
    LogHandler log_;
    std::string journalPath_; // empty: none known, writes other than apply go unrecorded
    IdentHandler onIdentified_;
    std::vector<ModuleState> modules_; // worker thread only
    bool linkOpen_ = false;
    Clock::time_point reopenDue_; // the earliest time an all-silent bus has its link reopened
    uint64_t behindSinceWarning_ = 0;
    Clock::time_point nextBehindWarning_;
    std::thread thread_;
    std::atomic<Clock::rep> beat_{0};

    mutable std::mutex mutex_; // guards the members below
    std::condition_variable wake_;
    bool stopping_ = false;
    bool refresh_ = false;
    bool healthRequested_ = false;
    std::deque<QueuedCommand> commands_;
    WorkerCounters counters_;
};

} // namespace bridge
