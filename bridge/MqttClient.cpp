#include "bridge/MqttClient.h"

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bridge {

namespace {

constexpr int kSampleQos = 0;
constexpr int kStateQos = 1;
constexpr int kLoopTimeoutMs = 100;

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

void MqttClient::Log(const std::string& line) const {
    if (log_) {
        log_(line);
    }
}

void MqttClient::Subscribe(const std::string& topic) {
    std::lock_guard<std::mutex> lock(mutex_);
    subscriptions_.push_back(topic);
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
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    // State goes out at QoS 1 and samples at QoS 0. With a cap on QoS 1 messages in flight,
    // the library would hold state back once the cap is reached (a reconnection republishes
    // every retained topic at once) while later samples overtook it. State messages are few
    // per module, so there is no cap: everything leaves in the order it was published.
    mosquitto_max_inflight_messages_set(client_, 0);
    mosquitto_connect_callback_set(client_, &MqttClient::ConnectCallback);
    mosquitto_disconnect_callback_set(client_, &MqttClient::DisconnectCallback);
    mosquitto_message_callback_set(client_, &MqttClient::MessageCallback);

    int rc = MOSQ_ERR_SUCCESS;
    if (!options_.username.empty()) {
        rc = mosquitto_username_pw_set(client_, options_.username.c_str(),
                                       options_.password.empty() ? nullptr
                                                                 : options_.password.c_str());
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "user name not accepted: " + ErrorText(rc);
            return false;
        }
    }
    if (options_.tls) {
        rc = mosquitto_tls_set(client_, options_.caFile.c_str(), nullptr,
                               options_.certFile.empty() ? nullptr : options_.certFile.c_str(),
                               options_.keyFile.empty() ? nullptr : options_.keyFile.c_str(),
                               nullptr);
        if (rc != MOSQ_ERR_SUCCESS) {
            error = "TLS files not usable (" + options_.caFile + "): " + ErrorText(rc);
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
    thread_ = std::thread([this] { Run(); });
    return true;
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
    // The goodbye goes out after everything already queued, so the broker has the last state
    // before it closes the session, and it does not publish the last will.
    if (connected_) {
        mosquitto_disconnect(client_);
    }
    thread_.join();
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
        const int rc =
            mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                              payload.data(), kStateQos, true);
        if (rc == MOSQ_ERR_SUCCESS) {
            ++published_;
        }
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
        client->Log(std::string("broker refused the connection: ") + mosquitto_connack_string(rc));
    }
}

void MqttClient::DisconnectCallback(mosquitto*, void* self, int) {
    static_cast<MqttClient*>(self)->connected_ = false;
}

void MqttClient::MessageCallback(mosquitto*, void* self, const mosquitto_message* message) {
    auto* client = static_cast<MqttClient*>(self);
    if (client->onMessage_ && message != nullptr && message->topic != nullptr) {
        const char* bytes = static_cast<const char*>(message->payload);
        client->onMessage_(message->topic,
                           std::string(bytes == nullptr ? "" : bytes,
                                       static_cast<std::size_t>(std::max(message->payloadlen, 0))));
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
            mosquitto_subscribe(client_, nullptr, topic.c_str(), kStateQos);
        }
        for (const auto& [topic, payload] : retained_) {
            if (mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                                  payload.data(), kStateQos, true) == MOSQ_ERR_SUCCESS) {
                ++published_;
            }
        }
        // Only now may samples go out: they queue behind the state they belong to.
        connected_ = true;
    }
    Log("connected to " + options_.host + ":" + std::to_string(options_.port));
    if (onConnect_) {
        onConnect_();
    }
}

bool MqttClient::Serve(int& failure) {
    bool cameUp = false;
    failure = MOSQ_ERR_SUCCESS;
    for (;;) {
        const int rc = mosquitto_loop(client_, kLoopTimeoutMs, 1);
        if (welcomed_.exchange(false)) {
            cameUp = true;
            Welcome();
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            if (!stopping_ && cameUp) {
                Log("connection to the broker lost: " + ErrorText(rc));
            }
            failure = rc;
            break;
        }
        if (stopping_) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!connected_ || std::chrono::steady_clock::now() >= stopDeadline_) {
                break;
            }
        }
    }
    connected_ = false;
    return cameUp;
}

void MqttClient::Run() {
    std::chrono::milliseconds pause = options_.reconnectMin;
    bool first = true;
    while (!stopping_) {
        int rc = first ? mosquitto_connect(client_, options_.host.c_str(), options_.port,
                                           options_.keepAliveSeconds)
                       : mosquitto_reconnect(client_);
        first = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            // The socket may connect and the connection still fail before the broker lets the
            // client in (a TLS handshake that finds the server untrusted): that is a failed
            // attempt too.
            if (Serve(rc)) {
                pause = options_.reconnectMin;
                rc = MOSQ_ERR_SUCCESS;
            }
        }
        if (rc != MOSQ_ERR_SUCCESS && !stopping_) {
            Log("cannot connect to " + options_.host + ":" + std::to_string(options_.port) + ": " +
                ErrorText(rc) + "; next try in " + std::to_string(pause.count()) + " ms");
        }
        if (!Pause(pause)) {
            break;
        }
        pause = std::min(pause * 2, options_.reconnectMax);
    }
}

} // namespace bridge
