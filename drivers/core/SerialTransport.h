#pragma once
// The protocol over a serial line: one deadline for the whole exchange (wire time of both
// frames, the module's turnaround and a margin), and the timing value of SetConfig as the
// longest silence inside one answer.

#include "drivers/core/DeviceMapping.h"
#include "drivers/core/SerialLine.h"
#include "drivers/core/Transport.h"

#include <chrono>
#include <memory>
#include <string>

namespace drivers {

// The time one request and its answer may take at a baud rate, 8N1.
std::chrono::milliseconds SerialExchangeTime(uint32_t baud);

// Opens the chosen device, or gives the code of why there is none. Returns a driver code.
uint32_t OpenSerialDevice(const DeviceChoice& choice, std::unique_ptr<Transport>& transport);

class SerialTransport : public Transport {
public:
    explicit SerialTransport(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}

    // Opens the device at path. Returns a driver code.
    static uint32_t Open(const std::string& path, std::unique_ptr<Transport>& transport);

    uint32_t Configure(const LineConfig& config) override;
    uint32_t Exchange(const protocol::RequestFrame& request,
                      protocol::AnswerFrame& answer) override;

private:
    std::unique_ptr<SerialLine> line_;
    LineConfig config_;
};

} // namespace drivers
