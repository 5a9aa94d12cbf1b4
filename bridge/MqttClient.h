#pragma once
// The bridge's connection to its broker, over libmosquitto (MQTT 5, so that the broker can say
// why it ends a connection). One thread of its own connects, keeps the connection alive and
// reconnects with a growing pause; on every connection it subscribes again and republishes the
// latest payload of every retained topic. A broker that refuses the login, or another client
// taking over the client id, is told apart from a network blip and waits the longest pause.
// Publish may be called from any thread.

#include "bridge/Log.h"
#include "bridge/Publisher.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

namespace bridge {

struct MqttOptions {
    std::string host = "127.0.0.1";
    uint16_t port = 1883;
    std::string clientId;
    uint16_t keepAliveSeconds = 30;
    std::string username;
    std::string password; // never logged
    bool tls = false;
    std::string caFile;
    std::string certFile;
    std::string keyFile;
    std::chrono::milliseconds reconnectMin{1000};
    std::chrono::milliseconds reconnectMax{60000};
    // Last will: published by the broker when the connection is lost without a goodbye.
    std::string willTopic;
    std::string willPayload;
    // Retained: who holds the connection (host, process, start). A client that finds another's
    // there after losing its connection has met a second client with its client id.
    std::string presenceTopic;
};

struct MqttCounters {
    uint64_t connections = 0; // successful connections (1 + reconnections)
    uint64_t published = 0;
    uint64_t dropped = 0; // samples not sent because the broker was away
};

class MqttClient : public Publisher {
public:
    // retained: the broker delivered a message it kept, not one published just now.
    using MessageHandler =
        std::function<void(const std::string& topic, std::string payload, bool retained)>;
    using ConnectHandler = std::function<void()>;

    MqttClient(MqttOptions options, LogHandler log);
    ~MqttClient() override;
    MqttClient(const MqttClient&) = delete;
    MqttClient& operator=(const MqttClient&) = delete;

    // Set before Start. Handlers run on the client's thread.
    void OnMessage(MessageHandler handler) { onMessage_ = std::move(handler); }
    void OnConnect(ConnectHandler handler) { onConnect_ = std::move(handler); }
    // Topics (or patterns) subscribed (QoS 1) on every connection; also while connected.
    void Subscribe(const std::string& topic);

    // Sets up the client (TLS files are checked here) and starts its thread, which connects in
    // the background. False with a reason when the options cannot be used.
    bool Start(std::string& error);
    // From now on the state messages' acknowledgements are awaited by Stop: call it before the
    // last messages are published.
    void FinalMessagesFollow();
    // Waits (at most flushTimeout) until the broker acknowledged the state messages published
    // since FinalMessagesFollow, says goodbye so the broker does not publish the last will,
    // and ends the thread.
    void Stop(std::chrono::milliseconds flushTimeout = std::chrono::milliseconds(5000));

    void Publish(const std::string& topic, const std::string& payload, bool retained) override;
    // A retained topic emptied (the broker forgets it) and no longer republished.
    void Unpublish(const std::string& topic);

    bool Connected() const { return connected_; }
    MqttCounters Counters() const;

private:
    static void ConnectCallback(mosquitto*, void* self, int rc);
    static void DisconnectCallback(mosquitto*, void* self, int rc, const mqtt5__property*);
    static void PublishCallback(mosquitto*, void* self, int mid);
    static void MessageCallback(mosquitto*, void* self, const mosquitto_message* message);

    void SubscribeNow(const std::string& topic);
    // A state message (QoS 1, retained) out now; its id noted when final messages are awaited.
    void SendState(const std::string& topic, const std::string& payload);
    bool FinalMessagesAcknowledged();
    // The presence topic's holder, as the broker delivered it.
    void Presence(const std::string& holder);

    void Run();
    // One connection from its CONNECT to its end; false when it never came up. failure: the
    // library's code that ended it, or success when it ended by Stop.
    bool Serve(int& failure);
    // After a CONNACK that let us in: subscriptions, retained state, then onConnect_.
    void Welcome();
    // Waits pause unless Stop comes first; false when stopping.
    bool Pause(std::chrono::milliseconds pause);
    void Log(LogLevel level, const std::string& line) const;

    MqttOptions options_;
    LogHandler log_;
    MessageHandler onMessage_;
    ConnectHandler onConnect_;
    mosquitto* client_ = nullptr;
    std::thread thread_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> welcomed_{false}; // set by the CONNACK callback, taken by Serve
    std::atomic<bool> stopping_{false};
    std::atomic<int> refusal_{0};          // the CONNACK's reason when the broker refused us
    std::atomic<int> disconnectReason_{0}; // the broker's reason when it ended the connection
    std::string presence_;                 // this client's presence payload
    std::atomic<bool> lostBefore_{false};  // the last connection was lost, not ended by us
    std::atomic<bool> takenOver_{false};   // another client with our id is about
    bool refusalLogged_ = false;           // client thread only
    std::chrono::steady_clock::time_point stopDeadline_;
    std::atomic<uint64_t> connections_{0};
    std::atomic<uint64_t> published_{0};
    std::atomic<uint64_t> dropped_{0};

    // Guards the members below. Held around mosquitto_publish of retained state, so that a
    // republish after a reconnection cannot overtake a newer value; never taken in a
    // libmosquitto callback.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::string> subscriptions_;
    std::map<std::string, std::string> retained_;

    // The final messages not yet acknowledged (message ids), and acknowledgements that came
    // before their id was noted.
    std::mutex ackMutex_;
    bool awaitingFinal_ = false;
    std::set<int> unacknowledged_;
    std::set<int> acknowledgedEarly_;
};

} // namespace bridge
