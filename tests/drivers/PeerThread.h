#pragma once
// A scripted peer for one exchange, run on its own thread and always joined.

#include <functional>
#include <thread>

namespace drivertest {

class PeerThread {
public:
    explicit PeerThread(std::function<void()> script) : thread_(std::move(script)) {}
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;
    ~PeerThread() { Join(); }

    void Join() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    std::thread thread_;
};

} // namespace drivertest
