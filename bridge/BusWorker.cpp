#include "bridge/BusWorker.h"

#include <algorithm>
#include <utility>

namespace bridge {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The pause before the first probe of a module that went offline is its shortest poll
// interval, but never below this.
constexpr milliseconds kMinRetryPause{100};
// The first pause before a link that failed to open is tried again; it grows to retry_max. An
// all-silent bus has its link reopened no more often than this either.
constexpr milliseconds kLinkRetryPause{1000};

const char* ItemLeaf(int item) {
    static const char* const leaves[] = {leaf::kFrequency, leaf::kInputs, leaf::kStatus};
    return leaves[item];
}

} // namespace

BusWorker::BusWorker(BusConfig bus, Topics topics, std::unique_ptr<BusPort> port,
                     Publisher& publisher, LogHandler log)
    : bus_(std::move(bus)), topics_(std::move(topics)), port_(std::move(port)),
      publisher_(publisher), log_(std::move(log)) {
    for (const ModuleConfig& config : bus_.modules) {
        ModuleState state;
        state.config = config;
        state.interval[kFrequency] = config.poll.frequency;
        state.interval[kInputs] = config.poll.inputs;
        state.interval[kStatus] = config.poll.status;
        modules_.push_back(state);
    }
}

BusWorker::~BusWorker() {
    Stop();
}

void BusWorker::Start() {
    thread_ = std::thread([this] { Run(); });
}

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

bool BusWorker::HasModule(const std::string& name) const {
    return std::any_of(bus_.modules.begin(), bus_.modules.end(),
                       [&](const ModuleConfig& m) { return m.name == name; });
}

void BusWorker::Log(const std::string& line) const {
    if (log_) {
        log_("bus " + bus_.name + ": " + line);
    }
}

std::string BusWorker::Topic(const ModuleState& module, const char* leafName) const {
    return topics_.Module(module.config.name, leafName);
}

void BusWorker::PublishError(const std::string& module, CommandKind kind,
                             const std::string& error) {
    publisher_.Publish(topics_.Module(module, leaf::kError),
                       ErrorPayload(CommandLeaf(kind), error, WallClock::now()), false);
}

void BusWorker::Submit(const std::string& module, CommandKind kind, const std::string& payload) {
    const auto found = std::find_if(bus_.modules.begin(), bus_.modules.end(),
                                    [&](const ModuleConfig& m) { return m.name == module; });
    if (found == bus_.modules.end()) {
        return;
    }
    if (!found->writes) {
        PublishError(module, kind, "writes to this module are not allowed by the configuration");
        return;
    }
    const ParsedCommand parsed = ParseCommand(kind, payload);
    if (!parsed.command) {
        PublishError(module, kind, "payload refused: " + parsed.error);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (commands_.size() >= kMaxQueuedCommands) {
            PublishError(module, kind, "refused: too many commands waiting for this bus");
            return;
        }
        commands_.push_back(
            QueuedCommand{static_cast<std::size_t>(found - bus_.modules.begin()), *parsed.command});
    }
    wake_.notify_all();
}

void BusWorker::Refresh() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refresh_ = true;
    }
    wake_.notify_all();
}

void BusWorker::PublishAllOffline() {
    for (ModuleState& module : modules_) {
        publisher_.Publish(Topic(module, leaf::kOnline), OnlinePayload(false), true);
        module.online = false;
    }
}

WorkerCounters BusWorker::Counters() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return counters_;
}

milliseconds BusWorker::ShortestInterval(const ModuleState& module) const {
    milliseconds shortest = bus_.retryMax;
    for (const auto& interval : module.interval) {
        if (interval) {
            shortest = std::min(shortest, *interval);
        }
    }
    return std::max(shortest, kMinRetryPause);
}

void BusWorker::SetOnline(ModuleState& module, bool online) {
    if (module.online == online) {
        return;
    }
    module.online = online;
    publisher_.Publish(Topic(module, leaf::kOnline), OnlinePayload(online), true);
}

bool BusWorker::OpenLink() {
    const uint32_t code = port_->Open();
    if (code != 0) {
        Log("link " + bus_.linkText + " not opened: " + port_->MessageText(code) + " (code " +
            std::to_string(code) + ")");
        for (ModuleState& module : modules_) {
            SetOnline(module, false);
        }
        return false;
    }
    linkOpen_ = true;
    const Clock::time_point now = Clock::now();
    for (ModuleState& module : modules_) {
        if (module.phase != Phase::Offline) {
            module.phase = Phase::Identify;
            module.identifyDue = now;
        }
    }
    return true;
}

BusWorker::Task BusWorker::NextTask() const {
    Task next;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const ModuleState& module = modules_[i];
        if (module.phase == Phase::Identify && module.identifyDue < next.due) {
            next = Task{Task::Identify, i, kFrequency, module.identifyDue};
        } else if (module.phase == Phase::Offline && module.probeDue < next.due) {
            next = Task{Task::Identify, i, kFrequency, module.probeDue};
        } else if (module.phase == Phase::Polling) {
            for (int item = 0; item < kItemCount; ++item) {
                if (module.interval[item] && module.due[item] < next.due) {
                    next = Task{Task::Poll, i, static_cast<Item>(item), module.due[item]};
                }
            }
        }
    }
    return next;
}

void BusWorker::Failed(ModuleState& module, uint32_t code, const char* what) {
    ++module.failures;
    const Clock::time_point now = Clock::now();
    if (module.phase == Phase::Offline) {
        module.retryPause = std::min(module.retryPause * 2, bus_.retryMax);
        module.probeDue = now + module.retryPause;
        return;
    }
    if (module.failures < bus_.offlineAfter) {
        if (module.phase == Phase::Identify) {
            module.identifyDue = now + ShortestInterval(module);
        }
        return;
    }
    Log("module " + module.config.name + " (address " + std::to_string(module.config.address) +
        ") offline after " + std::to_string(module.failures) + " failures; last, " + what + ": " +
        port_->MessageText(code) + " (code " + std::to_string(code) + ")");
    module.phase = Phase::Offline;
    module.retryPause = ShortestInterval(module);
    module.probeDue = now + module.retryPause;
    SetOnline(module, false);
}

void BusWorker::Identify(ModuleState& module, Clock::time_point now) {
    // A bus whose every module is silent may have lost its device (a USB converter pulled out
    // and put back): the link is opened afresh before the probe.
    const bool allOffline = std::all_of(modules_.begin(), modules_.end(),
                                        [](const auto& m) { return m.phase == Phase::Offline; });
    if (allOffline && now >= reopenDue_) {
        reopenDue_ = now + kLinkRetryPause;
        port_->Close();
        linkOpen_ = false;
        if (!OpenLink()) {
            Failed(module, 0, "link");
            return;
        }
    }
    std::string ident;
    uint32_t code = port_->ReadIdent(module.config.address, ident);
    if (code != 0) {
        Failed(module, code, "identification");
        return;
    }
    // The configuration is read with the identification, so that both retained topics tell
    // what the module holds now (it may have been set up anew while it was away).
    ConfigImage image = DefaultImage();
    code = port_->ReadConfiguration(module.config.address, image);
    if (code != 0) {
        Failed(module, code, "configuration");
        return;
    }
    const bool wasOffline = module.phase == Phase::Offline;
    const WallClock::time_point when = WallClock::now();
    IdentFacts facts{ident, bus_.name, module.config.address, bus_.linkText, bus_.baud};
    publisher_.Publish(Topic(module, leaf::kIdent), IdentPayload(facts, when), true);
    publisher_.Publish(Topic(module, leaf::kConfig), ConfigPayload(image, when), true);
    module.failures = 0;
    module.phase = Phase::Polling;
    for (auto& due : module.due) {
        due = now;
    }
    if (wasOffline) {
        Log("module " + module.config.name + " answers again");
    }
    SetOnline(module, true);
}

uint32_t BusWorker::ReadAndPublish(ModuleState& module, Item item) {
    const uint8_t address = module.config.address;
    uint32_t code = 0;
    std::string payload;
    switch (item) {
    case kFrequency: {
        FrequencySample sample;
        code = port_->ReadFrequency(address, sample);
        if (code == 0) {
            payload = FrequencyPayload(sample, WallClock::now());
        }
        break;
    }
    case kInputs: {
        uint8_t inputs = 0;
        code = port_->ReadInputs(address, inputs);
        if (code == 0) {
            payload = InputsPayload(inputs, WallClock::now());
        }
        break;
    }
    case kStatus: {
        uint32_t status = 0;
        code = port_->ReadStatus(address, status);
        if (code == 0) {
            payload = StatusPayload(status, WallClock::now());
        }
        break;
    }
    case kItemCount:
        break;
    }
    if (code == 0) {
        publisher_.Publish(Topic(module, ItemLeaf(item)), payload, false);
    }
    return code;
}

void BusWorker::Poll(ModuleState& module, Item item, Clock::time_point due) {
    const Clock::time_point start = Clock::now();
    const milliseconds interval = *module.interval[item];
    const uint32_t code = ReadAndPublish(module, item);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.polls;
        counters_.failed += code != 0;
        const auto lateness = duration_cast<microseconds>(start - due);
        counters_.maxLateness = std::max(counters_.maxLateness, lateness);
        counters_.behind += lateness >= interval;
    }
    // Fixed rate: the next poll is due one interval after this one was due; a slot that has
    // already passed is skipped rather than run late.
    Clock::time_point next = due + interval;
    const Clock::time_point now = Clock::now();
    if (next <= now) {
        next = now + interval;
    }
    module.due[item] = next;
    if (code == 0) {
        module.failures = 0;
    } else {
        Failed(module, code, ItemLeaf(item));
    }
}

void BusWorker::Execute(const QueuedCommand& queued) {
    ModuleState& module = modules_[queued.module];
    const Command& command = queued.command;
    const uint32_t code = command.kind == CommandKind::SetOutputs
                              ? port_->WriteOutputs(module.config.address, command.outputs)
                              : port_->ClearStatus(module.config.address);
    if (code != 0) {
        PublishError(module.config.name, command.kind,
                     port_->MessageText(code) + " (code " + std::to_string(code) + ")");
        return;
    }
    if (command.kind == CommandKind::SetOutputs) {
        publisher_.Publish(Topic(module, leaf::kOutputs),
                           OutputsPayload(command.outputs, WallClock::now()), false);
    } else if (module.phase == Phase::Polling && module.interval[kStatus]) {
        // Show the cleared register at once rather than at the next regular poll.
        module.due[kStatus] = Clock::now();
    }
}

void BusWorker::Run() {
    milliseconds linkPause = kLinkRetryPause;
    Clock::time_point linkDue = Clock::now();
    for (;;) {
        std::optional<QueuedCommand> command;
        bool refresh = false;
        Task task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stopping_) {
                break;
            }
            if (!commands_.empty()) {
                command = commands_.front();
                commands_.pop_front();
            } else {
                refresh = std::exchange(refresh_, false);
            }
            if (!command && !refresh) {
                task = linkOpen_ ? NextTask() : Task{Task::None, 0, kFrequency, linkDue};
                if (task.due > Clock::now()) {
                    wake_.wait_until(lock, task.due);
                    continue;
                }
            }
        }
        if (command) {
            if (linkOpen_) {
                Execute(*command);
            } else {
                PublishError(modules_[command->module].config.name, command->command.kind,
                             "the link " + bus_.linkText + " is not open");
            }
            continue;
        }
        if (refresh) {
            const Clock::time_point now = Clock::now();
            for (ModuleState& module : modules_) {
                if (module.phase == Phase::Polling) {
                    module.phase = Phase::Identify;
                    module.identifyDue = now;
                }
            }
            continue;
        }
        if (!linkOpen_) {
            if (!OpenLink()) {
                linkDue = Clock::now() + linkPause;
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
    if (linkOpen_) {
        port_->Close();
        linkOpen_ = false;
    }
}

} // namespace bridge
