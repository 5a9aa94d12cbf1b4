/*
 * Runs the thread of one bus and takes the calls that other threads make into it. Submit, Refresh
 * and RequestHealth leave a queued command or a flag under mutex_ and wake the thread; Run picks
 * these up ahead of the identifications and polls that NextTask chooses by due time. The modules'
 * state and the link belong to the worker thread, so those callers keep to the queue, the flags,
 * the counters and the unlocked reading of bus_. PublishAllOffline does touch the modules' state
 * and so needs Stop first.
 */
#include "bridge/BusWorker.h"

#include "bridge/Apply.h"

#include "journal/Place.h"
#include "journal/Writable.h"

#include <algorithm>
#include <utility>

namespace bridge {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

} // namespace

// journalPath_ is worked out from bus_, not from the parameter, which has been moved from by then;
// this relies on bus_ being declared before journalPath_.
BusWorker::BusWorker(BusConfig bus, Topics topics, std::unique_ptr<BusPort> port,
                     Publisher& publisher, LogHandler log)
    : bus_(std::move(bus)), topics_(std::move(topics)), port_(std::move(port)),
      publisher_(publisher), log_(std::move(log)),
      journalPath_(bus_.journal.empty() ? journal::ServiceJournalPath(journal::ProcessEnvironment())
                                        : bus_.journal) {
    for (const ModuleConfig& config : bus_.modules) {
        ModuleState state;
        state.config = config;
        // The order must match the Item enum (frequency, inputs, status), since the loop below
        // pairs them by index.
        const std::optional<milliseconds> intervals[] = {config.poll.frequency, config.poll.inputs,
                                                         config.poll.status};
        for (int item = 0; item < kItemCount; ++item) {
            state.items[item].interval = intervals[item];
        }
        state.topics = ModuleTopics(topics_, config.name);
        modules_.push_back(std::move(state));
    }
    if (journalPath_.empty() && std::any_of(bus_.modules.begin(), bus_.modules.end(),
                                            [](const ModuleConfig& m) { return m.writes; })) {
        Log(LogLevel::Info, "writes to its modules are not journalled: the configuration names no "
                            "\"journal\" and systemd gave no STATE_DIRECTORY");
    }
    // Said at start rather than at the first write, which would be refused.
    if (std::string reason; !journalPath_.empty() && !journal::CanAppend(journalPath_, reason)) {
        Log(LogLevel::Warning, "journal " + journalPath_ + " cannot be written (" + reason +
                                   "): commands and apply for its modules will be refused");
    }
    // Sets a first heartbeat, so that a worker not yet started does not read as silent since the
    // clock's epoch.
    Beat();
}

BusWorker::~BusWorker() {
    Stop();
}

void BusWorker::Start() {
    Beat();
    thread_ = std::thread([this] { Run(); });
}

// May be called again, as the destructor does: joinable() is false after the first join. Run sees
// stopping_ only at the top of a pass, so the call waits for the work in hand, while commands
// still queued are dropped.
void BusWorker::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Stored as a plain tick count because an atomic holds it; Heartbeat turns it back into a time
// point on the caller's thread.
void BusWorker::Beat() {
    beat_ = Clock::now().time_since_epoch().count();
}

bool BusWorker::HasModule(const std::string& name) const {
    return std::any_of(bus_.modules.begin(), bus_.modules.end(),
                       [&](const ModuleConfig& m) { return m.name == name; });
}

void BusWorker::Log(LogLevel level, const std::string& line) const {
    if (log_) {
        log_(level, "bus " + bus_.name + ": " + line);
    }
}

std::string BusWorker::ModuleName(const ModuleState& module) const {
    return "module " + module.config.name + " (address " + std::to_string(module.config.address) +
           ")";
}

// Runs on the caller's thread from Submit and on the worker's from Run, so it looks the profile up
// in bus_.modules and not in modules_, which is the worker's own.
void BusWorker::Refuse(const std::string& module, const std::string& command,
                       const std::string& why) {
    Report(module, command, why);
    if (command != leaf::kApplyConfig) {
        return;
    }
    const auto found = std::find_if(bus_.modules.begin(), bus_.modules.end(),
                                    [&](const ModuleConfig& m) { return m.name == module; });
    publisher_.Publish(topics_.Module(module, leaf::kApplyResult),
                       ApplyPayload("refused", found == bus_.modules.end() ? "" : found->profile,
                                    {}, why, WallClock::now()),
                       false);
}

const std::string& BusWorker::ItemTopic(const ModuleState& module, Item item) {
    switch (item) {
    case kInputs:
        return module.topics.inputs;
    case kStatus:
        return module.topics.status;
    case kFrequency:
    case kItemCount:
        break;
    }
    return module.topics.frequency;
}

void BusWorker::Report(const std::string& module, const std::string& command,
                       const std::string& why, const std::optional<links::Result>& failure) {
    {
        // The lock covers the counter alone and is let go before publishing. Callers must not hold
        // mutex_, which is not recursive.
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.commandsRefused;
    }
    publisher_.Publish(topics_.Module(module, leaf::kError),
                       ErrorPayload(command, why, failure, WallClock::now()), false);
}

// Runs on the caller's thread and settles all it can without the bus: permission, profile and
// payload are checked before the command takes a place in the queue.
void BusWorker::Submit(const std::string& module, const CommandTopic& topic,
                       const std::string& payload) {
    const auto found = std::find_if(bus_.modules.begin(), bus_.modules.end(),
                                    [&](const ModuleConfig& m) { return m.name == module; });
    if (found == bus_.modules.end()) {
        return;
    }
    const std::string leafName = CommandLeaf(topic.kind, topic.bit);
    if (!found->writes) {
        Refuse(module, leafName, "writes to this module are not allowed by the configuration");
        return;
    }
    if (topic.kind == CommandKind::ApplyConfig && !found->desired) {
        Refuse(module, leafName, "no profile is named for this module in the configuration");
        return;
    }
    const ParsedCommand parsed = ParseCommand(topic, payload);
    if (!parsed.command) {
        Refuse(module, leafName, "payload refused: " + parsed.error);
        return;
    }
    bool queued = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (commands_.size() < kMaxQueuedCommands) {
            // The position in bus_.modules serves as the index into modules_, because the
            // constructor fills both in the same order: a command for the third module is queued
            // with 2 and carried out on modules_[2].
            commands_.push_back(QueuedCommand{
                static_cast<std::size_t>(found - bus_.modules.begin()), *parsed.command});
            queued = true;
        }
    }
    // Refused outside the locked block, because Refuse goes through Report, which locks mutex_
    // itself. With 32 commands waiting, the next one ends here.
    if (!queued) {
        Refuse(module, leafName, "refused: too many commands waiting for this bus");
        return;
    }
    wake_.notify_all();
}

void BusWorker::Refresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A flag, not a count: several requests made before the worker looks are met by one round
        // of identifications.
        refresh_ = true;
    }
    wake_.notify_all();
}

void BusWorker::RequestHealth() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        healthRequested_ = true;
    }
    wake_.notify_all();
}

void BusWorker::PublishAllOffline() {
    for (ModuleState& module : modules_) {
        module.online = false;
        publisher_.Publish(module.topics.online, OnlinePayload(false), true);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    counters_.modulesOnline = 0;
}

WorkerCounters BusWorker::Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

links::Result BusWorker::OpenLink() {
    const links::Result opened = port_->Open();
    if (!opened.Ok()) {
        Log(LogLevel::Error, "link " + bus_.linkText + " not opened: " + LogFields(opened));
        // The first failure publishes offline even for modules never heard from, as their online
        // state is still unset; SetOnline keeps repeated failures quiet.
        for (ModuleState& module : modules_) {
            SetOnline(module, false);
        }
        return opened;
    }
    linkOpen_ = true;
    const Clock::time_point now = Clock::now();
    for (ModuleState& module : modules_) {
        // An offline module keeps its probe time and grown pause, so a reopened link does not set
        // off a probe of every silent module at once. The others are identified again before they
        // are polled.
        if (module.phase != Phase::Offline) {
            module.phase = Phase::Identify;
            module.identifyDue = now;
        }
    }
    return opened;
}

void BusWorker::Run() {
    milliseconds linkPause = kLinkRetryPause;
    Clock::time_point linkDue = Clock::now();
    for (;;) {
        Beat();
        std::optional<QueuedCommand> command;
        bool refresh = false;
        bool health = false;
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) {
                break;
            }
            // One command is taken per pass and the flags wait until the queue is empty, so
            // commands go before everything else while the heartbeat is still renewed between
            // them.
            if (!commands_.empty()) {
                command = commands_.front();
                commands_.pop_front();
            } else {
                refresh = std::exchange(refresh_, false);
                health = std::exchange(healthRequested_, false);
            }
            if (!command && !refresh && !health) {
                // With the link closed the only work is opening it, so the task merely carries the
                // time of the next attempt.
                task = linkOpen_ ? NextTask() : Task{Task::None, 0, kFrequency, linkDue};
                const Clock::time_point now = Clock::now();
                if (task.due > now) {
                    // The lock is held from the checks above into the wait, so a request cannot
                    // slip in between and miss its wake-up. No predicate is needed: any wake-up,
                    // spurious or not, starts the pass again and looks at everything afresh.
                    wake_.wait_until(lock, std::min(task.due, now + kLongestSleep));
                    continue;
                }
            }
        }
        if (command) {
            if (linkOpen_) {
                Execute(*command);
            } else {
                Refuse(modules_[command->module].config.name,
                       CommandLeaf(command->command.kind, command->command.bit),
                       "the link " + bus_.linkText + " is not open");
            }
            continue;
        }
        if (health) {
            for (const ModuleState& module : modules_) {
                PublishHealth(module);
            }
        }
        if (refresh) {
            const Clock::time_point now = Clock::now();
            for (ModuleState& module : modules_) {
                module.republish = true;
                // Only polling modules are brought forward. Those already waiting for an
                // identification or a probe keep their time and publish when it succeeds, since
                // republish stays set until then.
                if (module.phase == Phase::Polling) {
                    module.phase = Phase::Identify;
                    module.identifyDue = now;
                }
            }
        }
        // No task was chosen in this pass. Going on would, with the link closed, try to open it
        // before linkDue and defeat the growing pause.
        if (health || refresh) {
            continue;
        }
        if (!linkOpen_) {
            if (!OpenLink().Ok()) {
                linkDue = Clock::now() + linkPause;
                // The pause just used is doubled for the next failure: with retryMax at 5 s the
                // waits are 1, 2, 4, 5 and 5 s. A successful opening starts again at 1 s.
                linkPause = std::min(linkPause * 2, bus_.retryMax);
            } else {
                linkPause = kLinkRetryPause;
            }
            continue;
        }
        if (task.kind == Task::Identify) {
            Identify(modules_[task.module], Clock::now());
        } else if (task.kind == Task::Poll) {
            Poll(modules_[task.module], task.item, task.due);
        }
    }
    // Closed here, on the worker's thread, to keep all calls on the port in one thread; once Stop
    // has returned, the link is closed.
    if (linkOpen_) {
        port_->Close();
        linkOpen_ = false;
    }
}

} // namespace bridge
