#include "bridge/Bridge.h"

#include "bridge/Discovery.h"
#include "bridge/PasswordFile.h"

namespace bridge {

MqttOptions ClientOptions(const BridgeConfig& config, const std::string& password) {
    const BrokerConfig& broker = config.broker;
    MqttOptions options;
    options.host = broker.host;
    options.port = broker.port;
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
    options.willTopic = Topics(config.site).BridgeOnline();
    options.willPayload = OnlinePayload(false);
    return options;
}

Bridge::Bridge(BridgeConfig config, PortFactory makePort, LogHandler log)
    : config_(std::move(config)), topics_(config_.site), makePort_(std::move(makePort)),
      log_(std::move(log)) {}

Bridge::~Bridge() {
    Stop();
}

bool Bridge::Start(std::string& error) {
    std::string password;
    if (!config_.broker.passwordFile.empty() &&
        !ReadPasswordFile(config_.broker.passwordFile, password, error)) {
        return false;
    }
    client_ = std::make_unique<MqttClient>(ClientOptions(config_, password), log_);
    password.assign(password.size(), '\0');
    for (const BusConfig& bus : config_.buses) {
        workers_.push_back(
            std::make_unique<BusWorker>(bus, topics_, makePort_(bus), *client_, log_));
        for (const ModuleConfig& module : bus.modules) {
            client_->Subscribe(topics_.Command(module.name, CommandKind::SetOutputs));
            client_->Subscribe(topics_.Command(module.name, CommandKind::ClearStatus));
        }
    }
    client_->OnMessage(
        [this](const std::string& topic, std::string payload) { Route(topic, payload); });
    client_->OnConnect([this] {
        for (const auto& worker : workers_) {
            worker->Refresh();
        }
    });
    client_->Publish(topics_.BridgeOnline(), OnlinePayload(true), true);
    if (config_.discovery.enabled) {
        for (const DiscoveryMessage& message : DiscoveryMessages(config_)) {
            client_->Publish(message.topic, message.payload, true);
        }
    }
    if (!client_->Start(error)) {
        workers_.clear();
        client_.reset();
        return false;
    }
    for (const auto& worker : workers_) {
        worker->Start();
    }
    running_ = true;
    return true;
}

void Bridge::Stop() {
    if (!running_) {
        return;
    }
    running_ = false;
    for (const auto& worker : workers_) {
        worker->Stop();
    }
    for (const auto& worker : workers_) {
        worker->PublishAllOffline();
    }
    client_->Publish(topics_.BridgeOnline(), OnlinePayload(false), true);
    client_->Stop();
}

void Bridge::Route(const std::string& topic, const std::string& payload) {
    const std::optional<Topics::CommandTopic> command = topics_.MatchCommand(topic);
    if (!command) {
        return;
    }
    for (const auto& worker : workers_) {
        if (worker->HasModule(command->module)) {
            worker->Submit(command->module, command->kind, payload);
            return;
        }
    }
}

BridgeCounters Bridge::Counters() const {
    BridgeCounters counters;
    for (const auto& worker : workers_) {
        const WorkerCounters w = worker->Counters();
        counters.polls.polls += w.polls;
        counters.polls.failed += w.failed;
        counters.polls.behind += w.behind;
        counters.polls.maxLateness = std::max(counters.polls.maxLateness, w.maxLateness);
    }
    if (client_) {
        counters.mqtt = client_->Counters();
    }
    return counters;
}

} // namespace bridge
