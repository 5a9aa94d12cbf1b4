/*
 * Keeps published messages in arrival order behind one mutex and lets a test thread wait until
 * they meet a condition. Publish appends under the lock and then signals the condition variable;
 * each waiting method wraps its question in a predicate over the whole list and hands it to
 * WaitUntil. Only Clear removes messages, so a wait also counts those that came before it began.
 */
#pragma once
// A publisher that keeps every message, for tests that wait for what a worker published.

#include "bridge/Publisher.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
};

class Recorder : public bridge::Publisher {
public:
    void Publish(const std::string& topic, const std::string& payload, bool retained) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            messages_.push_back(Message{topic, payload, retained});
        }
        // Signalled once the block above has released the lock, so a woken waiter does not run
        // straight into a mutex still held here.
        changed_.notify_all();
    }

    // WaitFor counts what the list holds, so after this its count begins again at zero.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.clear();
    }

    std::vector<Message> Messages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }

    std::vector<Message> On(const std::string& topic) const {
        std::vector<Message> found;
        // Messages() hands over a copy that lives as long as the loop, so publishers are not held
        // up while topics are compared.
        for (const Message& m : Messages()) {
            if (m.topic == topic) {
                found.push_back(m);
            }
        }
        return found;
    }

    // Waits until `count` messages on topic have come (counting from the start); false when
    // the time is up first.
    bool WaitFor(const std::string& topic, std::size_t count = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        return WaitUntil(
            [&](const std::vector<Message>& all) {
                std::size_t n = 0;
                for (const Message& m : all) {
                    n += m.topic == topic;
                }
                return n >= count;
            },
            limit);
    }

    // Waits for the latest message on topic to have this payload.
    bool WaitForLatest(const std::string& topic, const std::string& payload,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        return WaitUntil(
            [&](const std::vector<Message>& all) {
                // Searches from the newest message back and lets the first one on the topic
                // decide: after "on" then "off", waiting for "on" keeps waiting.
                for (auto it = all.rbegin(); it != all.rend(); ++it) {
                    if (it->topic == topic) {
                        return it->payload == payload;
                    }
                }
                return false;
            },
            limit);
    }

    // Waits for a message on topic whose payload holds text.
    bool WaitForContaining(const std::string& topic, const std::string& text,
                           std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        return WaitUntil(
            [&](const std::vector<Message>& all) {
                for (const Message& m : all) {
                    if (m.topic == topic && m.payload.find(text) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            limit);
    }

    // The predicate runs with mutex_ held, so it must use the list it is given; calling Messages()
    // or On() from it would lock the same mutex twice. A condition that already holds returns at
    // once.
    bool WaitUntil(const std::function<bool(const std::vector<Message>&)>& done,
                   std::chrono::milliseconds limit) const {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(messages_); });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Message> messages_;
};
