#include "bridge/MqttClient.h"

#include "platform/HostName.h"
#include "platform/Process.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bridge {

namespace {

constexpr int kSampleQos = 0;
constexpr int kStateQos = 1;
constexpr int kLoopTimeoutMs = 100;
// After the goodbye, how long the broker may take to close the connection.
constexpr std::chrono::milliseconds kGoodbyeTimeout{1000};

// libmosquitto wants one initialisation per process before any client exists.
void InitialiseLibraryOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO) {
        return std::strerror(errno);
    }
    return mosquitto_strerror(rc);
}

} // namespace

MqttClient::MqttClient(MqttOptions options, LogHandler log)
    : options_(std::move(options)), log_(std::move(log)) {}

MqttClient::~MqttClient() {
    Stop(std::chrono::milliseconds(0));
    if (client_ != nullptr) {
        mosquitto_destroy(client_);
    }
}

void MqttClient::Log(LogLevel level, const std::string& line) const {
    if (log_) {
        log_(level, line);
    }
}

void MqttClient::SubscribeNow(const std::string& topic) {
    // Retain as published: a message the broker keeps is told apart from a live one even when
    // it is published while the bridge listens (so a retained command is never carried out, and
    // the removal of one is no empty command).
    mosquitto_subscribe_v5(client_, nullptr, topic.c_str(), kStateQos,
                           MQTT_SUB_OPT_RETAIN_AS_PUBLISHED, nullptr);
}

void MqttClient::Subscribe(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptions_.push_back(topic);
    if (connected_) {
        SubscribeNow(topic);
    }
}

bool MqttClient::Start(std::string& error) {
    InitialiseLibraryOnce();
    client_ =
        mosquitto_new(options_.clientId.empty() ? nullptr : options_.clientId.c_str(), true, this);
    if (client_ == nullptr) {
        error = "cannot create the MQTT client: " + std::string(std::strerror(errno));
        return false;
    }
    mosquitto_threaded_set(client_, true);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    // State goes out at QoS 1 and samples at QoS 0. With a cap on QoS 1 messages in flight,
    // the library would hold state back once the cap is reached (a reconnection republishes
    // every retained topic at once) while later samples overtook it. State messages are few
    // per module, so there is no cap: everything leaves in the order it was published.
    mosquitto_max_inflight_messages_set(client_, 0);
    mosquitto_connect_callback_set(client_, &MqttClient::ConnectCallback);
    mosquitto_disconnect_v5_callback_set(client_, &MqttClient::DisconnectCallback);
    mosquitto_publish_callback_set(client_, &MqttClient::PublishCallback);
    mosquitto_message_callback_set(client_, &MqttClient::MessageCallback);

    int rc = MOSQ_ERR_SUCCESS;
    if (!options_.username.empty()) {
        rc = mosquitto_username_pw_set(client_, options_.username.c_str(),
                                       options_.password.empty() ? nullptr
                                                                 : options_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "broker.username not accepted: " + ErrorText(rc);
            return false;
        }
    }
    if (options_.tls) {
        rc = mosquitto_tls_set(client_, options_.caFile.c_str(), nullptr,
                               options_.certFile.empty() ? nullptr : options_.certFile.c_str(),
                               options_.keyFile.empty() ? nullptr : options_.keyFile.c_str(),
                               nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "broker.tls: ca_file " + options_.caFile +
                    (options_.certFile.empty()
                         ? ""
                         : ", cert_file " + options_.certFile + ", key_file " + options_.keyFile) +
                    ": not usable: " + ErrorText(rc);
            return false;
        }
    }
    if (!options_.willTopic.empty()) {
        rc = mosquitto_will_set(client_, options_.willTopic.c_str(),
                                static_cast<int>(options_.willPayload.size()),
                                options_.willPayload.data(), kStateQos, true);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "last will not accepted: " + ErrorText(rc);
            return false;
        }
    }
    if (!options_.presenceTopic.empty()) {
        presence_ = platform::LocalHostName() + " pid " + std::to_string(platform::ProcessId()) +
                    " since " +
                    std::to_string(std::chrono::duration_cast<std::chrono::seconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
        Subscribe(options_.presenceTopic);
        Publish(options_.presenceTopic, presence_, true);
    }
    thread_ = std::thread([this] { Run(); });
    return true;
}

void MqttClient::FinalMessagesFollow() {
    std::lock_guard<std::mutex> lock(ackMutex_);
    awaitingFinal_ = true;
    unacknowledged_.clear();
    acknowledgedEarly_.clear();
}

bool MqttClient::FinalMessagesAcknowledged() {
    std::lock_guard<std::mutex> lock(ackMutex_);
    return unacknowledged_.empty();
}

void MqttClient::Stop(std::chrono::milliseconds flushTimeout) {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopDeadline_ = std::chrono::steady_clock::now() + flushTimeout;
        stopping_ = true;
    }
    wake_.notify_all();
    // The client's own thread says goodbye once the broker has acknowledged the last state (or
    // the time is up): libmosquitto's writes stay on one thread, and the broker does not publish
    // the last will.
    thread_.join();
}

void MqttClient::SendState(const std::string& topic, const std::string& payload) {
    int mid = 0;
    if (mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                          payload.data(), kStateQos, true) != MOSQ_ERR_SUCCESS) {
        return;
    }
    ++published_;
    std::lock_guard<std::mutex> lock(ackMutex_);
    if (awaitingFinal_ && acknowledgedEarly_.erase(mid) == 0) {
        unacknowledged_.insert(mid);
    }
}

void MqttClient::Publish(const std::string& topic, const std::string& payload, bool retained) {
    if (!retained) {
        // Samples are not queued for a broker that is away: they would be stale when it comes
        // back, and the queue would grow without bound.
        if (!connected_ || stopping_) {
            ++dropped_;
            return;
        }
        const int rc =
            mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), kSampleQos, false);
        ++(rc == MOSQ_ERR_SUCCESS ? published_ : dropped_);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    retained_[topic] = payload;
    if (connected_) {
        SendState(topic, payload);
    }
}

void MqttClient::Unpublish(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex_);
    retained_.erase(topic);
    if (connected_) {
        SendState(topic, "");
    }
}

MqttCounters MqttClient::Counters() const {
    return MqttCounters{connections_, published_, dropped_};
}

void MqttClient::ConnectCallback(mosquitto*, void* self, int rc) {
    auto* client = static_cast<MqttClient*>(self);
    if (rc == 0) {
        client->welcomed_ = true;
    } else {
        client->refusal_ = rc;
    }
}

void MqttClient::DisconnectCallback(mosquitto*, void* self, int rc, const mosquitto_property*) {
    auto* client = static_cast<MqttClient*>(self);
    client->connected_ = false;
    // The broker's reason comes first; the lost socket after it must not hide it.
    int none = 0;
    client->disconnectReason_.compare_exchange_strong(none, rc);
}

void MqttClient::PublishCallback(mosquitto*, void* self, int mid) {
    auto* client = static_cast<MqttClient*>(self);
    std::lock_guard<std::mutex> lock(client->ackMutex_);
    if (client->awaitingFinal_ && client->unacknowledged_.erase(mid) == 0) {
        client->acknowledgedEarly_.insert(mid);
    }
}

void MqttClient::Presence(const std::string& holder) {
    if (holder == presence_ || holder.empty() || !lostBefore_.exchange(false)) {
        return;
    }
    // The broker closed our last connection and someone else holds our client id's place:
    // two clients with one id knock each other off, which is no network trouble.
    takenOver_ = true;
    Log(LogLevel::Error, "another client with the same client id (" + options_.clientId +
                             ") is connected: " + holder +
                             ". Is a second bridge running for this site? Give each its own "
                             "site or broker.client_id; next try in " +
                             std::to_string(options_.reconnectMax.count()) + " ms");
}

void MqttClient::MessageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    if (message != nullptr && message->topic != nullptr &&
        message->topic == client->options_.presenceTopic) {
        const char* bytes = static_cast<const char*>(message->payload);
        client->Presence(std::string(bytes == nullptr ? "" : bytes,
                                     static_cast<std::size_t>(std::max(message->payloadlen, 0))));
        return;
    }
    if (client->onMessage_ && message != nullptr && message->topic != nullptr) {
        const char* bytes = static_cast<const char*>(message->payload);
        client->onMessage_(message->topic,
                           std::string(bytes == nullptr ? "" : bytes,
                                       static_cast<std::size_t>(std::max(message->payloadlen, 0))),
                           message->retain);
    }
}

bool MqttClient::Pause(std::chrono::milliseconds pause) {
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_for(lock, pause, [this] { return stopping_.load(); });
}

void MqttClient::Welcome() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++connections_;
        for (const std::string& topic : subscriptions_) {
            SubscribeNow(topic);
        }
        for (const auto& [topic, payload] : retained_) {
            SendState(topic, payload);
        }
        // Only now may samples go out: they queue behind the state they belong to.
        connected_ = true;
    }
    refusalLogged_ = false;
    Log(LogLevel::Info, "connected to " + options_.host + ":" + std::to_string(options_.port) +
                            " as " + options_.clientId);
    if (onConnect_) {
        onConnect_();
    }
}

bool MqttClient::Serve(int& failure) {
    bool cameUp = false;
    bool saidGoodbye = false;
    std::chrono::steady_clock::time_point goodbyeDeadline;
    failure = MOSQ_ERR_SUCCESS;
    disconnectReason_ = 0;
    for (;;) {
        const int rc = mosquitto_loop(client_, kLoopTimeoutMs, 1);
        if (welcomed_.exchange(false)) {
            cameUp = true;
            Welcome();
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            if (!stopping_ && cameUp) {
                lostBefore_ = true;
                if (disconnectReason_ == MQTT_RC_SESSION_TAKEN_OVER) {
                    Log(LogLevel::Error,
                        "another client with the same client id (" + options_.clientId +
                            ") took the connection over: is a second bridge running for this "
                            "site? Give each its own site or broker.client_id");
                } else {
                    Log(LogLevel::Warning, "connection to the broker lost: " + ErrorText(rc));
                }
            }
            failure = rc;
            break;
        }
        if (!stopping_) {
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!connected_ && !saidGoodbye) {
            break;
        }
        if (!saidGoodbye && (FinalMessagesAcknowledged() || now >= stopDeadline_)) {
            if (!FinalMessagesAcknowledged()) {
                Log(LogLevel::Warning, "the broker did not acknowledge every last message in time");
            }
            mosquitto_disconnect(client_);
            saidGoodbye = true;
            goodbyeDeadline = now + kGoodbyeTimeout;
        } else if (saidGoodbye && now >= goodbyeDeadline) {
            break;
        }
    }
    connected_ = false;
    return cameUp;
}

void MqttClient::Run() {
    std::chrono::milliseconds pause = options_.reconnectMin;
    bool first = true;
    while (!stopping_) {
        refusal_ = 0;
        int rc = first ? mosquitto_connect(client_, options_.host.c_str(), options_.port,
                                           options_.keepAliveSeconds)
                       : mosquitto_reconnect(client_);
        first = false;
        bool cameUp = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            // The socket may connect and the connection still fail before the broker lets the
            // client in (a TLS handshake that finds the server untrusted): that is a failed
            // attempt too.
            cameUp = Serve(rc);
            if (cameUp) {
                pause = options_.reconnectMin;
                rc = MOSQ_ERR_SUCCESS;
            }
        }
        if (stopping_) {
            break;
        }
        if (refusal_ != 0) {
            // A refused login does not mend itself: said once, and tried again rarely.
            pause = options_.reconnectMax;
            if (!refusalLogged_) {
                refusalLogged_ = true;
                Log(LogLevel::Error, "the broker refused the connection: " +
                                         std::string(mosquitto_reason_string(refusal_)) +
                                         " (check broker.username, broker.password_file and the "
                                         "broker's access rules); next try in " +
                                         std::to_string(pause.count()) + " ms");
            }
        } else if (disconnectReason_ == MQTT_RC_SESSION_TAKEN_OVER || takenOver_.exchange(false)) {
            pause = options_.reconnectMax;
        } else if (rc != MOSQ_ERR_SUCCESS) {
            Log(LogLevel::Warning, "cannot connect to " + options_.host + ":" +
                                       std::to_string(options_.port) + ": " + ErrorText(rc) +
                                       "; next try in " + std::to_string(pause.count()) + " ms");
        }
        if (!Pause(pause)) {
            break;
        }
        pause = std::min(pause * 2, options_.reconnectMax);
    }
}

} // namespace bridge
