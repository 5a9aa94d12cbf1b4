// The bus worker's polling: when each module is due, its identification and configuration read
// with its drift, the polls at fixed rates, and a module's coming and going online.

#include "bridge/BusWorker.h"

#include <algorithm>
#include <utility>

namespace bridge {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;

} // namespace

// The leaves stand in the order of the Item enum and the index is not checked: item must be below
// kItemCount.
const char* BusWorker::ItemLeaf(int item) {
    static const char* const leaves[] = {leaf::kFrequency, leaf::kInputs, leaf::kStatus};
    return leaves[item];
}

// retryMax is the starting value, so it caps the result and is the answer for a module with no
// polls at all. The floor comes last and wins over both: polls every 50 ms and 1000 ms give 100
// ms.
milliseconds BusWorker::ShortestInterval(const ModuleState& module) const {
    milliseconds shortest = bus_.retryMax;
    for (const ItemState& item : module.items) {
        if (item.interval) {
            shortest = std::min(shortest, *item.interval);
        }
    }
    return std::max(shortest, kMinRetryPause);
}

void BusWorker::SetOnline(ModuleState& module, bool online) {
    // An online state never published is unset and equals neither value, so the first call gets
    // through whichever way it goes.
    if (module.online == online) {
        return;
    }
    const bool wasOnline = module.online.value_or(false);
    module.online = online;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (online) {
            // The count drops only for a module that was online. One going from unset to offline
            // was never counted, and taking it off would wrap the unsigned counter below zero.
            ++counters_.modulesOnline;
        } else if (wasOnline) {
            --counters_.modulesOnline;
        }
    }
    publisher_.Publish(module.topics.online, OnlinePayload(online), true);
    PublishHealth(module);
}

void BusWorker::PublishHealth(const ModuleState& module) {
    ModuleHealth health;
    health.online = module.online.value_or(false);
    health.lastGoodPoll = module.lastGoodPoll;
    for (int item = 0; item < kItemCount; ++item) {
        if (module.items[item].failing) {
            health.failing.emplace_back(ItemLeaf(item));
        }
    }
    // The last failure stays stored after a recovery, so it is shown only while a poll kind is
    // failing or the module is not online.
    if (!health.failing.empty() || !health.online) {
        health.lastFailure = module.lastFailure;
        health.lastFailedPoll = module.lastFailedPoll;
    }
    publisher_.Publish(module.topics.health, HealthPayload(health, WallClock::now()), true);
}

void BusWorker::PublishOutputs(const ModuleState& module) {
    if (module.outputs) {
        publisher_.Publish(module.topics.outputs, OutputsPayload(*module.outputs, WallClock::now()),
                           true);
    }
}

// Picks the earliest due time over all modules, so overdue work is done oldest first and a fast
// poll cannot shut out a slow one for good. The comparisons are strict: on a tie the module listed
// first wins and, within a module, the profile comparison, then frequency, inputs and status. With
// nothing scheduled the due time stays at its maximum and Run sleeps its longest pause.
BusWorker::Task BusWorker::NextTask() const {
    Task next;
    for (std::size_t i = 0; i < modules_.size(); ++i) {
        const ModuleState& module = modules_[i];
        if (module.phase == Phase::Identify && module.identifyDue < next.due) {
            next = Task{Task::Identify, i, kFrequency, module.identifyDue};
        } else if (module.phase == Phase::Offline && module.probeDue < next.due) {
            next = Task{Task::Identify, i, kFrequency, module.probeDue};
        } else if (module.phase == Phase::Polling) {
            // The periodic comparison with the profile reads the configuration as an
            // identification does.
            if (module.config.desired && module.driftDue < next.due) {
                next = Task{Task::Identify, i, kFrequency, module.driftDue};
            }
            for (int item = 0; item < kItemCount; ++item) {
                const ItemState& state = module.items[item];
                if (state.interval && state.due < next.due) {
                    next = Task{Task::Poll, i, static_cast<Item>(item), state.due};
                }
            }
        }
    }
    return next;
}

void BusWorker::GoOffline(ModuleState& module, const links::Result& failure, const char* what) {
    // Must be worked out before the phase changes on the next line, as it depends on the module
    // still being in Polling.
    const bool pollsOnly = module.phase == Phase::Polling && !module.answeredPoll;
    module.phase = Phase::Offline;
    if (pollsOnly) {
        // It identified itself but answered none of its polls: coming back at every probe would
        // make it flap, so the pause keeps growing as for a silent module.
        const milliseconds shortest = ShortestInterval(module);
        // retryPause survives a successful identification and is cleared only by an answered poll,
        // so it grows over the rounds: with a shortest interval of 1 s, from 0 it becomes 1 s,
        // then 2 s, then 4 s. The upper bound takes the larger of the two values because the 100
        // ms floor can lift shortest above retryMax, and std::clamp needs its bounds in order.
        module.retryPause =
            std::clamp(module.retryPause * 2, shortest, std::max(bus_.retryMax, shortest));
        // Told once; the flag holds until a poll is answered, however many rounds of
        // identification and failed polls come between.
        if (!module.identOnly) {
            module.identOnly = true;
            const std::string why = "answers its identification but not its polls";
            Log(LogLevel::Warning, ModuleName(module) + " " + why + "; last, " + what + ": " +
                                       LogFields(failure) + "; tried again with a growing pause");
            publisher_.Publish(module.topics.error,
                               ErrorPayload("poll", "the module " + why + " (" + what + ")",
                                            failure, WallClock::now()),
                               false);
        }
    } else {
        module.retryPause = ShortestInterval(module);
        Log(LogLevel::Warning, ModuleName(module) + " offline after " +
                                   std::to_string(module.failures) + " failures; last, " + what +
                                   ": " + LogFields(failure));
    }
    module.lastFailure = failure;
    module.lastFailedPoll = what;
    module.probeDue = Clock::now() + module.retryPause;
    SetOnline(module, false);
}

// Counts failures of every kind together, and any answered poll or completed identification sets
// the count back to 0. With offlineAfter at 3, two failures in a row change nothing but the retry
// time and the third takes the module offline.
void BusWorker::Failed(ModuleState& module, const links::Result& failure, const char* what) {
    ++module.failures;
    const Clock::time_point now = Clock::now();
    if (module.phase == Phase::Offline) {
        // A failed probe of an offline module doubles its pause up to retryMax and is not logged,
        // so a module that is simply absent stays quiet.
        module.retryPause = std::min(module.retryPause * 2, bus_.retryMax);
        module.probeDue = now + module.retryPause;
        return;
    }
    if (module.failures < bus_.offlineAfter) {
        // Only an identification needs a new time here. A failed poll has had its next slot set by
        // Poll, and a failed profile comparison by Identify.
        if (module.phase == Phase::Identify) {
            module.identifyDue = now + ShortestInterval(module);
        }
        return;
    }
    GoOffline(module, failure, what);
}

// Serves the first identification, the probe of an offline module and the periodic profile
// comparison alike. The module's stored state changes only after both reads have succeeded; a
// failure on the way goes to Failed, which acts by the phase the module was in.
void BusWorker::Identify(ModuleState& module, Clock::time_point now) {
    // A bus whose every module is silent may have lost its device (a USB converter pulled out
    // and put back): the link is opened afresh before the probe.
    const bool allOffline = std::all_of(modules_.begin(), modules_.end(),
                                        [](const auto& m) { return m.phase == Phase::Offline; });
    // reopenDue_ is shared by the whole bus, so many silent modules probed one after another cause
    // at most one reopening per kLinkRetryPause.
    if (allOffline && now >= reopenDue_) {
        reopenDue_ = now + kLinkRetryPause;
        port_->Close();
        // Cleared before OpenLink, which sets it again only on success. If opening fails, Run sees
        // a closed link and takes over the retries.
        linkOpen_ = false;
        if (const links::Result opened = OpenLink(); !opened.Ok()) {
            Failed(module, opened, "link");
            return;
        }
    }
    // Due again after a whole interval even when this one fails: a module that answers polls
    // but not the configuration read is not asked in a loop.
    module.driftDue = now + bus_.driftInterval;
    std::string ident;
    if (const links::Result read = port_->ReadIdent(module.config.address, ident); !read.Ok()) {
        Failed(module, read, "identification");
        return;
    }
    // The configuration is read with the identification, so that both retained topics tell
    // what the module holds now (it may have been set up anew while it was away).
    data::ConfigImage image = data::DefaultImage();
    if (const links::Result read = port_->ReadConfiguration(module.config.address, image);
        !read.Ok()) {
        Failed(module, read, "configuration");
        return;
    }
    const WallClock::time_point when = WallClock::now();
    // Taken only now that both reads are good: a failed attempt leaves the request standing for
    // the next one.
    const bool force = std::exchange(module.republish, false);
    // Published when it changed (or the broker came back): a module that comes and goes does
    // not send its whole configuration each time.
    if (force || module.lastIdent != ident) {
        const bool changed = module.lastIdent != ident;
        module.lastIdent = ident;
        IdentFacts facts{ident, bus_.name, module.config.address, bus_.linkText, bus_.baud};
        publisher_.Publish(module.topics.ident, IdentPayload(facts, when), true);
        // A republication after the broker came back leaves changed false, so the handler hears
        // only of a first or different text.
        if (changed && onIdentified_) {
            onIdentified_(module.config.name, ident);
        }
    }
    if (force || !module.lastImage || !(*module.lastImage == image)) {
        module.lastImage = image;
        publisher_.Publish(module.topics.config, ConfigPayload(image, when), true);
    }
    if (module.config.desired) {
        PublishDrift(module, image, force, when);
    }
    // Once outputs are known to have been written, the stored initial value says nothing about
    // them and must not replace them. Until then the low eight bits of DoutInitial stand in as the
    // best knowledge.
    if (!module.outputs || !module.outputs->written) {
        module.outputs = OutputsState{static_cast<uint8_t>(image.DoutInitial), false};
        PublishOutputs(module);
    }
    module.failures = 0;
    // The module is not called online here; that waits for PollAnswered. Clearing answeredPoll is
    // what lets GoOffline recognise a module that identifies itself and then answers no poll.
    module.answeredPoll = false;
    module.phase = Phase::Polling;
    for (ItemState& item : module.items) {
        // All items fall due together, at the time this identification began, and so run in enum
        // order; their earlier slots are forgotten.
        item.due = now;
    }
}

// Needs module.config.desired to be set, which Identify checks. lastDrift is unset before the
// first comparison, so even an empty drift is published once, telling subscribers that the profile
// is held.
void BusWorker::PublishDrift(ModuleState& module, const data::ConfigImage& image, bool force,
                             WallClock::time_point when) {
    std::vector<DriftItem> drift = Drift(*module.config.desired, image);
    if (!force && module.lastDrift == drift) {
        return;
    }
    if (!drift.empty()) {
        Log(LogLevel::Warning, ModuleName(module) + " differs from its profile " +
                                   module.config.profile + " in " + std::to_string(drift.size()) +
                                   " settings");
    } else if (module.lastDrift && !module.lastDrift->empty()) {
        // Said only after a drift was published earlier, not at the first comparison of a module
        // that matches from the start.
        Log(LogLevel::Info, ModuleName(module) + " holds its profile again");
    }
    publisher_.Publish(module.topics.drift, DriftPayload(module.config.profile, drift, when), true);
    module.lastDrift = std::move(drift);
}

// Samples are published unretained, unlike identification, configuration and health: a late
// subscriber gets the next sample, not an old one. A failed read publishes nothing here and is
// left to the caller to judge.
links::Result BusWorker::ReadAndPublish(ModuleState& module, Item item) {
    const uint8_t address = module.config.address;
    links::Result read;
    std::string payload;
    switch (item) {
    case kFrequency: {
        FrequencySample sample;
        read = port_->ReadFrequency(address, sample);
        if (read.Ok()) {
            payload = FrequencyPayload(sample, WallClock::now());
        }
        break;
    }
    case kInputs: {
        uint8_t inputs = 0;
        read = port_->ReadInputs(address, inputs);
        if (read.Ok()) {
            payload = InputsPayload(inputs, WallClock::now());
        }
        break;
    }
    case kStatus: {
        uint32_t status = 0;
        read = port_->ReadStatus(address, status);
        if (read.Ok()) {
            payload = StatusPayload(status, WallClock::now());
        }
        break;
    }
    case kItemCount:
        break;
    }
    if (read.Ok()) {
        publisher_.Publish(ItemTopic(module, item), payload, false);
    }
    return read;
}

// To be called only for polls that were behind. The first is logged at once; later ones are added
// up until the pause is over: late polls at 0, 10, 20 and 61 s give a warning counting 1 at 0 s
// and one counting 3 at 61 s.
void BusWorker::NoteBehind(Clock::time_point now, microseconds lateness) {
    ++behindSinceWarning_;
    if (now < nextBehindWarning_) {
        return;
    }
    nextBehindWarning_ = now + kBehindWarningPause;
    Log(LogLevel::Warning, "cannot keep its poll rates: " + std::to_string(behindSinceWarning_) +
                               " poll(s) started a whole interval late (this one " +
                               std::to_string(duration_cast<milliseconds>(lateness).count()) +
                               " ms); poll less often or split the bus");
    behindSinceWarning_ = 0;
}

void BusWorker::PollAnswered(ModuleState& module, Item item) {
    ItemState& state = module.items[item];
    module.failures = 0;
    module.lastGoodPoll = WallClock::now();
    state.failures = 0;
    bool healthChanged = false;
    if (state.failing) {
        state.failing = false;
        healthChanged = true;
        Log(LogLevel::Info,
            "module " + module.config.name + ": " + ItemLeaf(item) + " polls answer again");
    }
    // The first answer since the last identification ends any back-off: with retryPause at 0, the
    // next trouble starts again from the shortest interval.
    if (!module.answeredPoll) {
        module.answeredPoll = true;
        module.retryPause = milliseconds(0);
        if (module.identOnly) {
            module.identOnly = false;
            // An unset online state does not equal false, so a module answering for the first time
            // after start is not reported as having come back.
            Log(LogLevel::Info, ModuleName(module) + " answers its polls again");
        } else if (module.online == false) {
            Log(LogLevel::Info, ModuleName(module) + " answers again");
        }
    }
    // Comes after failing has been cleared, so that the health published on either path already
    // shows the recovery. Unset differs from true, so a first answer also puts the module online.
    if (module.online != true) {
        SetOnline(module, true); // publishes the health too
    } else if (healthChanged) {
        PublishHealth(module);
    }
}

// Keeps two counts: one for this poll kind, and the module's own in Failed. When frequency fails
// while inputs answer in turn, the module's count keeps returning to 0 and it stays online, but
// after offlineAfter failures the frequency polls are reported as failing.
void BusWorker::PollFailed(ModuleState& module, Item item, const links::Result& failure) {
    ItemState& state = module.items[item];
    ++state.failures;
    if (!state.failing && state.failures >= bus_.offlineAfter) {
        state.failing = true;
        module.lastFailure = failure;
        module.lastFailedPoll = ItemLeaf(item);
        Log(LogLevel::Warning, "module " + module.config.name + ": " + ItemLeaf(item) +
                                   " polls failing: " + LogFields(*module.lastFailure));
        PublishHealth(module);
    }
    // Last, because it may take the module offline, and the health published then should already
    // list this poll kind as failing.
    Failed(module, failure, ItemLeaf(item));
}

// The item must have an interval; NextTask schedules no poll without one.
void BusWorker::Poll(ModuleState& module, Item item, Clock::time_point due) {
    const Clock::time_point start = Clock::now();
    const milliseconds interval = *module.items[item].interval;
    const links::Result read = ReadAndPublish(module, item);
    // Measured to the start of the read, so a slow answer does not count against this poll. With a
    // 1000 ms interval, a start 999 ms late is not behind and one 1000 ms late is.
    const auto lateness = duration_cast<microseconds>(start - due);
    const bool behind = lateness >= interval;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.polls;
        counters_.failed += !read.Ok();
        counters_.maxLateness = std::max(counters_.maxLateness, lateness);
        counters_.behind += behind;
    }
    // Fixed rate: the next poll is due one interval after this one was due; a slot that has
    // already passed is skipped rather than run late.
    Clock::time_point next = due + interval;
    const Clock::time_point now = Clock::now();
    if (next <= now) {
        // With a poll due at 5000 ms and an interval of 1000 ms, a read that ends at 5300 leaves
        // the next at 6000; one that ends at 6100 has missed that slot, and the next is due at
        // 7100.
        next = now + interval;
    }
    module.items[item].due = next;
    if (behind) {
        NoteBehind(now, lateness);
    }
    if (read.Ok()) {
        PollAnswered(module, item);
    } else {
        PollFailed(module, item, read);
    }
}

} // namespace bridge
