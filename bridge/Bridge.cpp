/*
 * Runs one MQTT client and one worker per configured bus, and carries messages between them.
 * Commands come in through Route, which hands each to the worker that has the module or publishes
 * an error. Start builds client, workers and handlers before connecting; Stop silences the workers
 * before the last offline messages; Reload replaces just the changed buses unless the broker or
 * topics differ. workersMutex_ guards the worker list and retired totals, discoveryMutex_ the
 * discovery topics and identities. Both are released before Route, PublishDiscovery or
 * ModuleIdentified publishes anything.
 */
#include "bridge/Bridge.h"

#include "bridge/Discovery.h"
#include "bridge/FileChecks.h"

#include <algorithm>
#include <utility>

namespace bridge {

MqttOptions ClientOptions(const BridgeConfig& config, const std::string& password) {
    const BrokerConfig& broker = config.broker;
    MqttOptions options;
    options.host = broker.host;
    options.port = broker.port;
    // Without a configured id, one is derived from the site: site "hall" gives
    // "rt417-bridge-hall". Two bridges must not share an id on one broker, since MQTT brokers drop
    // the older connection.
    options.clientId = broker.clientId.empty() ? "rt417-bridge-" + config.site : broker.clientId;
    options.keepAliveSeconds = broker.keepAliveSeconds;
    options.username = broker.username;
    options.password = password;
    if (broker.tls) {
        options.tls = true;
        options.caFile = broker.tls->caFile;
        options.certFile = broker.tls->certFile;
        options.keyFile = broker.tls->keyFile;
    }
    options.reconnectMin = broker.reconnectMin;
    options.reconnectMax = broker.reconnectMax;
    // The broker publishes the will itself when the connection is lost without a proper
    // disconnect. It uses the topic on which Start announces the bridge online, so the offline
    // payload takes the place of that one.
    options.willTopic = Topics(config.site, config.topicPrefix).BridgeOnline();
    options.willPayload = OnlinePayload(false);
    options.presenceTopic = Topics(config.site, config.topicPrefix).Bridge(leaf::kInstance);
    return options;
}

namespace {

// Counts add up, but maxLateness takes the larger value: 20 ms and 50 ms give 50 ms, not 70 ms.
void Add(WorkerCounters& sum, const WorkerCounters& w) {
    sum.polls += w.polls;
    sum.failed += w.failed;
    sum.behind += w.behind;
    sum.maxLateness = std::max(sum.maxLateness, w.maxLateness);
    sum.commands += w.commands;
    sum.commandsRefused += w.commandsRefused;
    sum.modulesOnline += w.modulesOnline;
}

} // namespace

// topics_ is built from config_, not from the parameter, which has been moved from by then. This
// needs config_ to be declared before topics_ in the class.
Bridge::Bridge(BridgeConfig config, PortFactory makePort, LogHandler log)
    : config_(std::move(config)), topics_(config_.site, config_.topicPrefix),
      makePort_(std::move(makePort)), log_(std::move(log)) {}

Bridge::~Bridge() {
    Stop(std::chrono::milliseconds(0));
}

// The worker is given a reference to *client_, so client_ must exist before this is called. Start
// creates the client first and, on failure, clears the workers before resetting it.
std::shared_ptr<BusWorker> Bridge::MakeWorker(const BusConfig& bus) {
    auto worker = std::make_shared<BusWorker>(bus, topics_, makePort_(bus), *client_, log_);
    worker->OnIdentified([this](const std::string& module, const std::string& ident) {
        ModuleIdentified(module, ident);
    });
    return worker;
}

// Handlers, subscriptions and workers are all in place before the client starts, so a command that
// arrives at once finds its worker. On failure running_ stays false and the workers and client
// made here are dropped, which lets Reload call Start again with the previous configuration.
bool Bridge::Start(std::string& error) {
    std::string password;
    if (!OpenConfiguredFiles(config_, password, error)) {
        return false;
    }
    topics_ = Topics(config_.site, config_.topicPrefix);
    client_ = std::make_unique<MqttClient>(ClientOptions(config_, password), log_);
    password.assign(password.size(), '\0');
    for (const std::string& pattern : topics_.CommandListenPatterns()) {
        client_->Subscribe(pattern);
    }
    client_->Subscribe(topics_.Bridge(leaf::kDiscovery));
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        for (const BusConfig& bus : config_.buses) {
            workers_.push_back(MakeWorker(bus));
        }
    }
    client_->OnMessage([this](const std::string& topic, std::string payload, bool retained) {
        Route(topic, payload, retained);
    });
    // Runs at the first connection as well as at later ones, and takes workersMutex_, so
    // client_->Start must not be called with that lock held.
    client_->OnConnect([this] {
        everConnected_ = true;
        std::lock_guard<std::mutex> lock(workersMutex_);
        for (const auto& worker : workers_) {
            worker->Refresh();
        }
    });
    started_ = Clock::now();
    // These messages are handed to the client before it starts; the workers begin polling once the
    // client has started.
    client_->Publish(topics_.BridgeOnline(), OnlinePayload(true), true);
    PublishState(true);
    PublishDiscovery();
    if (!client_->Start(error)) {
        std::lock_guard<std::mutex> lock(workersMutex_);
        workers_.clear();
        client_.reset();
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        for (const auto& worker : workers_) {
            worker->Start();
        }
    }
    running_ = true;
    nextState_ = Clock::now() + config_.stateInterval;
    return true;
}

// Folds the final counters of stopped workers into retired_, so totals don't fall when a bus goes:
// 100 polls retired plus 40 from live workers are reported as 140. modulesOnline is a current
// state and not a running total, hence the zero. Both callers have already stopped the workers, so
// BusWorker::Stop must accept a second call.
void Bridge::StopWorkers(std::vector<std::shared_ptr<BusWorker>>& workers) {
    for (const auto& worker : workers) {
        worker->Stop();
    }
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (const auto& worker : workers) {
        WorkerCounters counters = worker->Counters();
        counters.modulesOnline = 0;
        Add(retired_, counters);
    }
}

void Bridge::Stop(std::chrono::milliseconds flushTimeout) {
    if (!running_) {
        return;
    }
    running_ = false;
    std::vector<std::shared_ptr<BusWorker>> workers;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        // The list is emptied under the lock and the workers are stopped outside it, so other
        // threads that need workersMutex_ don't wait for a bus to finish.
        workers.swap(workers_);
    }
    // Every worker is stopped before any module is published offline; a worker still polling could
    // otherwise publish newer state after its offline message.
    for (const auto& worker : workers) {
        worker->Stop();
    }
    client_->FinalMessagesFollow();
    for (const auto& worker : workers) {
        worker->PublishAllOffline();
    }
    // Must come before PublishState(false), because workers_ is already empty and the last state
    // message takes its poll and command totals from retired_.
    StopWorkers(workers);
    PublishState(false);
    client_->Publish(topics_.BridgeOnline(), OnlinePayload(false), true);
    client_->Stop(flushTimeout);
}

// Returns false with the reason in error when the new configuration is refused. Its files are
// opened before anything is stopped, so a refusal at that point leaves the running bridge as it
// was.
bool Bridge::Reload(BridgeConfig config, std::string& error) {
    if (!running_) {
        error = "not running";
        return false;
    }
    std::string password;
    if (!OpenConfiguredFiles(config, password, error)) {
        return false;
    }
    password.assign(password.size(), '\0');
    if (!SameBrokerAndTopics(config_, config)) {
        log_(LogLevel::Info, "the broker or the topics changed: connecting afresh");
        // Copied under the lock so that the topics can be unpublished without it. The unpublishing
        // has to precede Stop, as it goes through the old client and the old topics_.
        const std::set<std::string> oldDiscovery = [&] {
            std::lock_guard<std::mutex> lock(discoveryMutex_);
            return discoveryTopics_;
        }();
        if (config.site != config_.site || config.topicPrefix != config_.topicPrefix ||
            !config.discovery.enabled) {
            // The old site's entities would be ghosts: the new one has its own.
            for (const std::string& topic : oldDiscovery) {
                client_->Unpublish(topic);
            }
            client_->Unpublish(topics_.Bridge(leaf::kDiscovery));
        }
        Stop();
        BridgeConfig previous = std::exchange(config_, std::move(config));
        {
            // Start calls PublishDiscovery, which retires remembered topics that are not in the
            // new set. Left in place, the old ones would be unpublished through the new client.
            // The identities go too, since all workers are made anew.
            std::lock_guard<std::mutex> lock(discoveryMutex_);
            discoveryTopics_.clear();
            idents_.clear();
        }
        retainedCommandsLogged_.clear();
        if (Start(error)) {
            return true;
        }
        // The new one cannot run: the previous one goes on, as after any refused reload.
        config_ = std::move(previous);
        // Kept apart from error, so the caller still learns why the new configuration failed. The
        // result is false even when the previous one runs again.
        std::string again;
        if (!Start(again)) {
            log_(LogLevel::Error, "the previous configuration cannot run again either: " + again);
        }
        return false;
    }

    // Bus by bus: an equal bus keeps its worker.
    std::vector<std::shared_ptr<BusWorker>> stopped;
    // With buses A and B running and a new configuration of A, a changed B and C, A keeps its
    // worker, the old B is stopped, and the new B and C are started. These pointers refer to
    // elements of config.buses and are used after config is moved into config_, so they rely on
    // the container handing over its elements instead of copying them.
    std::vector<const BusConfig*> toStart;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        std::vector<std::shared_ptr<BusWorker>> kept;
        for (auto& worker : workers_) {
            const auto same = std::find(config.buses.begin(), config.buses.end(), worker->Config());
            (same == config.buses.end() ? stopped : kept).push_back(std::move(worker));
        }
        workers_ = std::move(kept);
    }
    for (const BusConfig& bus : config.buses) {
        std::lock_guard<std::mutex> lock(workersMutex_);
        if (std::none_of(workers_.begin(), workers_.end(),
                         [&](const auto& w) { return w->Config() == bus; })) {
            toStart.push_back(&bus);
        }
    }
    // Old workers stop before new ones are made, so a bus whose settings changed is not driven by
    // two workers at once.
    for (const auto& worker : stopped) {
        worker->Stop();
        log_(LogLevel::Info, "bus " + worker->Config().name + ": stopped by the new configuration");
    }
    // A module gone from the configuration is offline for good; one that stays on a restarted
    // bus is published again by its new worker.
    for (const auto& worker : stopped) {
        worker->PublishAllOffline();
    }
    StopWorkers(stopped);
    config_ = std::move(config);
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        for (const BusConfig* bus : toStart) {
            workers_.push_back(MakeWorker(*bus));
            workers_.back()->Start();
            log_(LogLevel::Info, "bus " + bus->name + ": started by the new configuration");
        }
    }
    // Needs the new config_ in place: topics of modules that have gone are found by comparing its
    // messages with those remembered from before.
    PublishDiscovery();
    log_(LogLevel::Info, "reloaded: " + std::to_string(stopped.size()) + " bus(es) stopped, " +
                             std::to_string(toStart.size()) + " started");
    return true;
}

void Bridge::Route(const std::string& topic, const std::string& payload, bool retained) {
    if (topic == topics_.Bridge(leaf::kDiscovery)) {
        // The retained copy is the list left on the broker by an earlier publication. The list
        // this bridge publishes while connected comes back to its own subscription without the
        // retain flag and is ignored.
        if (retained) {
            RetireDiscovery(ParseDiscoveryList(payload));
        }
        return;
    }
    const std::optional<CommandTopic> command = topics_.MatchCommand(topic);
    // An empty retained message is the removal of a retained one: nothing to say.
    if (retained && payload.empty()) {
        return;
    }
    if (!command) {
        AnswerUnknownCommand(topic, retained);
        return;
    }
    if (retained) {
        RefuseRetained(topic, *command);
        return;
    }
    // The worker is found under the lock and given the command after it: a refusal is
    // published, and nothing is published under a lock another thread waits for.
    const std::shared_ptr<BusWorker> target = WorkerOf(command->module);
    if (target) {
        target->Submit(command->module, *command, payload);
    } else {
        AnswerUnknownCommand(topic, false);
    }
}

// Returns a shared_ptr copy, so the worker stays alive for the caller even if a reload drops it
// from the list once the lock is released. Null when no bus has the module.
std::shared_ptr<BusWorker> Bridge::WorkerOf(const std::string& module) const {
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (const auto& worker : workers_) {
        if (worker->HasModule(module)) {
            return worker;
        }
    }
    return nullptr;
}

void Bridge::AnswerUnknownCommand(const std::string& topic, bool retained) {
    // A retained one comes again at every connection: answered once.
    if (retained && !retainedCommandsLogged_.insert(topic).second) {
        return;
    }
    ++strayCommands_;
    const auto split = topics_.SplitModule(topic);
    // A known module with a wrong leaf gets the error on its own error topic. An unknown module,
    // or a topic that cannot be split, is reported on the bridge's error topic, in the latter case
    // with an empty module name.
    if (split && WorkerOf(split->first)) {
        log_(LogLevel::Warning,
             "module " + split->first + ": no such command topic " + topic + " (not carried out)");
        client_->Publish(topics_.Module(split->first, leaf::kError),
                         ErrorPayload(split->second,
                                      "no such command topic: " + topic + " (the commands are " +
                                          leaf::kCommandList + ")",
                                      std::nullopt, WallClock::now()),
                         false);
        return;
    }
    const std::string module = split ? split->first : std::string();
    log_(LogLevel::Warning,
         "no module " + module + " here: command on " + topic + " not carried out");
    client_->Publish(topics_.Bridge(leaf::kError),
                     ErrorPayload(topic,
                                  "no module named \"" + module + "\" on this bridge: " + topic +
                                      " not carried out",
                                  std::nullopt, WallClock::now()),
                     false);
}

void Bridge::RefuseRetained(const std::string& topic, const CommandTopic& command) {
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        // Checked before the topic is recorded below, so a retained command for a module not
        // served here doesn't use up its single answer.
        if (std::none_of(workers_.begin(), workers_.end(),
                         [&](const auto& w) { return w->HasModule(command.module); })) {
            return;
        }
    }
    if (!retainedCommandsLogged_.insert(topic).second) {
        return;
    }
    log_(LogLevel::Warning,
         "module " + command.module + ": retained command on " + topic +
             " not carried out (a command must not be retained; remove it with: mosquitto_pub "
             "-r -n -t '" +
             topic + "')");
    client_->Publish(topics_.Module(command.module, leaf::kError),
                     ErrorPayload(CommandLeaf(command.kind, command.bit),
                                  "a retained command is never carried out: publish commands "
                                  "without the retain flag",
                                  std::nullopt, WallClock::now()),
                     false);
}

void Bridge::PublishDiscovery() {
    std::vector<DiscoveryMessage> messages = DiscoveryMessages(config_);
    std::vector<std::string> retired;
    std::set<std::string> topics;
    {
        std::lock_guard<std::mutex> lock(discoveryMutex_);
        // ModuleIdentified reads this copy under discoveryMutex_, because Reload replaces config_
        // without holding that lock.
        discoveryConfig_ = config_;
        if (config_.discovery.enabled) {
            // A module identified before keeps its maker and version.
            for (const BusConfig& bus : config_.buses) {
                for (const ModuleConfig& module : bus.modules) {
                    const auto ident = idents_.find(module.name);
                    if (ident == idents_.end()) {
                        continue;
                    }
                    for (DiscoveryMessage& m : ModuleDiscovery(config_, module, ident->second)) {
                        // Messages are replaced by topic, so their number and order stay the same;
                        // an identified message whose topic is not already listed is not added.
                        std::replace_if(
                            messages.begin(), messages.end(),
                            [&](const DiscoveryMessage& old) { return old.topic == m.topic; }, m);
                    }
                }
            }
        }
        for (const DiscoveryMessage& message : messages) {
            topics.insert(message.topic);
        }
        // If a and b were published before and b and c are wanted now, a is retired, while b and c
        // are published below.
        for (const std::string& topic : discoveryTopics_) {
            if (topics.count(topic) == 0) {
                retired.push_back(topic);
            }
        }
        discoveryTopics_ = topics;
    }
    for (const std::string& topic : retired) {
        client_->Unpublish(topic);
    }
    for (const DiscoveryMessage& message : messages) {
        client_->Publish(message.topic, message.payload, true);
    }
    // The retained list outlives this process. The next run gets it back through Route and can
    // remove entries for modules dropped from the configuration in between.
    client_->Publish(topics_.Bridge(leaf::kDiscovery),
                     DiscoveryListPayload(std::vector<std::string>(topics.begin(), topics.end())),
                     true);
}

void Bridge::ModuleIdentified(const std::string& module, const std::string& ident) {
    std::vector<DiscoveryMessage> messages;
    {
        std::lock_guard<std::mutex> lock(discoveryMutex_);
        // Stored even with discovery disabled, so a later reload that enables it can already use
        // the identity.
        idents_[module] = ident;
        if (!discoveryConfig_.discovery.enabled) {
            return;
        }
        for (const BusConfig& bus : discoveryConfig_.buses) {
            for (const ModuleConfig& m : bus.modules) {
                if (m.name == module) {
                    messages = ModuleDiscovery(discoveryConfig_, m, ident);
                }
            }
        }
    }
    for (const DiscoveryMessage& message : messages) {
        client_->Publish(message.topic, message.payload, true);
    }
}

// Compares a list read from the broker with the current topics: a list of a and b against current
// b and c unpublishes a. An empty list does nothing.
void Bridge::RetireDiscovery(const std::vector<std::string>& published) {
    std::vector<std::string> retired;
    {
        std::lock_guard<std::mutex> lock(discoveryMutex_);
        for (const std::string& topic : published) {
            if (discoveryTopics_.count(topic) == 0) {
                retired.push_back(topic);
            }
        }
    }
    for (const std::string& topic : retired) {
        client_->Unpublish(topic);
    }
    if (!retired.empty()) {
        log_(LogLevel::Info, "removed " + std::to_string(retired.size()) +
                                 " Home Assistant discovery message(s) of modules no longer "
                                 "served");
    }
}

void Bridge::PublishState(bool running) {
    const BridgeCounters counters = Counters();
    BridgeState state;
    state.running = running;
    state.version = RT417_VERSION;
    // started_ is set by each Start, so uptime begins again after a reload that reconnects, while
    // the totals in retired_ carry on.
    state.uptime = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_);
    state.buses = config_.buses.size();
    for (const BusConfig& bus : config_.buses) {
        state.modules += bus.modules.size();
    }
    state.modulesOnline = running ? counters.polls.modulesOnline : 0;
    state.polls = counters.polls.polls;
    state.failed = counters.polls.failed;
    state.behind = counters.polls.behind;
    state.commands = counters.polls.commands;
    state.commandsRefused = counters.polls.commandsRefused + strayCommands_;
    state.published = counters.mqtt.published;
    state.dropped = counters.mqtt.dropped;
    state.connections = counters.mqtt.connections;
    client_->Publish(topics_.Bridge(leaf::kState), BridgeStatePayload(state, WallClock::now()),
                     true);
}

void Bridge::Tick() {
    if (!running_ || Clock::now() < nextState_) {
        return;
    }
    // Counted from now and not from the missed time, so a late call publishes one state message
    // instead of catching up on several.
    nextState_ = Clock::now() + config_.stateInterval;
    PublishState(true);
    std::lock_guard<std::mutex> lock(workersMutex_);
    for (const auto& worker : workers_) {
        worker->RequestHealth();
    }
}

// With a time-out of 500 ms the step is 1 s + 4 x 500 ms = 3 s, so under a limit of 2 s a
// heartbeat 2.5 s old still passes. A limit above the step applies as given. One late worker makes
// the result false; with no workers it is true.
bool Bridge::BusesAlive(Clock::duration limit) const {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(workersMutex_);
    return std::all_of(workers_.begin(), workers_.end(), [&](const auto& worker) {
        // One step of a worker may wait out a few time-outs of its bus (a module that stops
        // answering in the middle of a frequency read): that is slow, not stuck.
        const Clock::duration step =
            std::chrono::seconds(1) + 4 * std::chrono::milliseconds(worker->Config().udpTimeoutMs);
        return now - worker->Heartbeat() <= std::max(limit, step);
    });
}

BridgeCounters Bridge::Counters() const {
    BridgeCounters counters;
    {
        std::lock_guard<std::mutex> lock(workersMutex_);
        counters.polls = retired_;
        for (const auto& worker : workers_) {
            Add(counters.polls, worker->Counters());
        }
    }
    // There is no client before the first Start or after a failed one; the MQTT counters then keep
    // their initial values.
    if (client_) {
        counters.mqtt = client_->Counters();
    }
    return counters;
}

} // namespace bridge
