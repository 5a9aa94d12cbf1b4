#pragma once
// The protocol over a serial line. The answer's first byte is awaited for the request's wire
// time, the module's turnaround, one byte time and the margin the line needs; every further byte
// for one byte time and the SetConfig timing value (the longest silence inside one answer). A
// silent address thus costs little more than the line's own time.

#include "drivers/core/DeviceMapping.h"
#include "drivers/core/SerialLine.h"
#include "drivers/core/Transport.h"

#include <chrono>
#include <memory>
#include <string>

namespace drivers {

// The module's time between the end of a request and the start of its answer.
inline constexpr std::chrono::milliseconds kModuleTurnaround{5};

// How long an exchange waits at a baud rate, 8N1. converterLatency: how long a USB converter
// holds received bytes back (its latency timer); zero for a UART or a pseudo-terminal.
struct SerialWaits {
    std::chrono::microseconds firstByte{}; // from the end of the request's write
    std::chrono::microseconds nextByte{};  // from the byte before it
    std::chrono::microseconds longest{};   // the whole answer, from the end of the write
};
SerialWaits SerialWaitsFor(uint32_t baud, uint32_t timingMs,
                           std::chrono::milliseconds converterLatency);

// Opens the chosen device, or gives the code of why there is none. Returns a driver code.
uint32_t OpenSerialDevice(const DeviceChoice& choice, std::unique_ptr<Transport>& transport,
                          std::chrono::milliseconds converterLatency = {});

class SerialTransport : public Transport {
public:
    SerialTransport(std::unique_ptr<SerialLine> line, std::chrono::milliseconds converterLatency)
        : line_(std::move(line)), converterLatency_(converterLatency) {}

    // Opens the device at path. Returns a driver code.
    static uint32_t Open(const std::string& path, std::unique_ptr<Transport>& transport,
                         std::chrono::milliseconds converterLatency = {});

    uint32_t Configure(const LineConfig& config) override;
    uint32_t Exchange(const protocol::RequestFrame& request,
                      protocol::AnswerFrame& answer) override;

private:
    std::unique_ptr<SerialLine> line_;
    std::chrono::milliseconds converterLatency_;
    LineConfig config_;
    SerialWaits waits_;
};

} // namespace drivers
