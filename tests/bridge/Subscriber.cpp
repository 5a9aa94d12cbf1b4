/*
 * Connects a libmosquitto client whose network thread feeds the recorder. The constructor returns
 * once the broker has acknowledged the subscription or about 2 seconds have passed; ok_, set from
 * the callback, tells which.
 */
#include "tests/bridge/Subscriber.h"

#include <mosquitto.h>

#include <chrono>
#include <thread>

Subscriber::Subscriber(int port, const std::string& pattern) {
    mosquitto_lib_init();
    client_ = mosquitto_new(nullptr, true, this);
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
        // An empty message may carry a null payload, from which a std::string must not be built.
        const char* bytes = static_cast<const char*>(m->payload);
        static_cast<Subscriber*>(self)->messages.Publish(
            m->topic, std::string(bytes == nullptr ? "" : bytes, m->payloadlen), m->retain);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
        static_cast<Subscriber*>(self)->ok_ = true;
    });
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_subscribe(client_, nullptr, pattern.c_str(), 1) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) {
        return;
    }
    for (int i = 0; i < 200 && !ok_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Subscriber::~Subscriber() {
    // Disconnecting comes first because an unforced loop_stop waits for the network thread to
    // finish; only then may the client be freed.
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
}

void Subscriber::Send(const std::string& topic, const std::string& payload, bool retained) {
    mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                      payload.data(), 1, retained);
}
