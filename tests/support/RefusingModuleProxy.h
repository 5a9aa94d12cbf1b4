#pragma once
// A module that refuses the write of one register: a UDP relay on 127.0.0.1 in front of a
// simulator that answers every write of that register itself with "value refused" and passes
// every other request on. Programs reach it as they would the simulator, at Port().

#include "platform/FileDescriptor.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace testsupport {

class RefusingModuleProxy {
public:
    RefusingModuleProxy(uint16_t simulatorPort, uint8_t refusedRegister);
    ~RefusingModuleProxy();
    RefusingModuleProxy(const RefusingModuleProxy&) = delete;
    RefusingModuleProxy& operator=(const RefusingModuleProxy&) = delete;

    bool Ok() const { return port_ != 0; }
    uint16_t Port() const { return port_; }
    // Writes of the refused register answered so far.
    int Refusals() const { return refusals_; }

private:
    void Run();

    platform::FileDescriptor front_; // the programs' side
    platform::FileDescriptor back_;  // connected to the simulator
    uint8_t refused_;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> refusals_{0};
    std::thread thread_;
};

} // namespace testsupport
