#include "drivers/core/SerialTransport.h"

#include "drivers/core/DriverCodes.h"
#include "protocol/AnswerScanner.h"

#include <algorithm>

namespace drivers {

namespace {

using std::chrono::microseconds;

constexpr uint64_t kBitsPerByte = 10; // start bit, 8 data bits, stop bit
// A UART hands received bytes on within a few byte times (its FIFO's character time-out), a
// pseudo-terminal at once.
constexpr uint64_t kLineMarginBytes = 3;
// The host's own share: waking the reader once the byte is there.
constexpr microseconds kHostSlack{1000};

microseconds ByteTimes(uint64_t bytes, uint32_t baud) {
    const uint64_t rate = std::max<uint32_t>(baud, 1);
    return microseconds((bytes * kBitsPerByte * 1000000 + rate - 1) / rate);
}

} // namespace

SerialWaits SerialWaitsFor(uint32_t baud, uint32_t timingMs,
                           std::chrono::milliseconds converterLatency) {
    const microseconds margin = ByteTimes(kLineMarginBytes, baud) + kHostSlack + converterLatency;
    SerialWaits waits;
    waits.firstByte = ByteTimes(protocol::kRequestSize + 1, baud) + kModuleTurnaround + margin;
    waits.nextByte = ByteTimes(1, baud) + std::chrono::milliseconds(timingMs) + converterLatency;
    waits.longest = waits.firstByte + waits.nextByte * (protocol::kAnswerSize - 1);
    return waits;
}

uint32_t OpenSerialDevice(const DeviceChoice& choice, std::unique_ptr<Transport>& transport,
                          std::chrono::milliseconds converterLatency) {
    if (choice.code != kOk) {
        return choice.code;
    }
    return SerialTransport::Open(choice.path, transport, converterLatency);
}

uint32_t SerialTransport::Open(const std::string& path, std::unique_ptr<Transport>& transport,
                               std::chrono::milliseconds converterLatency) {
    std::unique_ptr<SerialLine> line;
    const uint32_t code = SerialLine::Open(path, line);
    if (code != kOk) {
        return code;
    }
    transport = std::make_unique<SerialTransport>(std::move(line), converterLatency);
    return kOk;
}

uint32_t SerialTransport::Configure(const LineConfig& config) {
    if (config.mode != 2) {
        return kModeNotSupported;
    }
    if (config.timingMs == 0) {
        return kBadTiming;
    }
    const uint32_t code = line_->SetBaud(config.baud);
    if (code != kOk) {
        return code;
    }
    config_ = config;
    waits_ = SerialWaitsFor(config.baud, config.timingMs, converterLatency_);
    return kOk;
}

uint32_t SerialTransport::Exchange(const protocol::RequestFrame& request,
                                   protocol::AnswerFrame& answer) {
    if (waits_.firstByte == microseconds::zero()) {
        waits_ = SerialWaitsFor(config_.baud, config_.timingMs, converterLatency_);
    }
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    line_->DropInput();
    // The write only fills the line's buffer; the request's wire time is part of the wait below.
    const uint32_t written = line_->WriteAll(bytes.data(), bytes.size(), Deadline(waits_.longest));
    if (written != kOk) {
        return written;
    }

    const auto sent = Deadline::Clock::now();
    const auto firstByteBy = sent + waits_.firstByte;
    const auto giveUpAt = sent + waits_.longest;
    protocol::AnswerScanner scanner(bytes);
    auto lastByte = sent;
    bool anyByte = false;
    // Whether the line was read once more, without waiting, after a time ran out.
    bool looked = false;
    for (;;) {
        if (auto found = scanner.TakeAnswer()) {
            answer = *found;
            return kOk;
        }
        const auto now = Deadline::Clock::now();
        // Never before the first byte's time; after a byte, for as long as the next may take.
        auto until = firstByteBy;
        if (anyByte) {
            until = std::min(std::max(until, lastByte + waits_.nextByte), giveUpAt);
        }
        const bool gapOver = scanner.HasPending() && now >= lastByte + waits_.nextByte;
        const bool timeOver = now >= until;
        microseconds wait{0};
        if (gapOver || timeOver) {
            if (looked) {
                // A silence that long inside an answer: what came cannot join what follows.
                scanner.DropPending();
                if (timeOver) {
                    return scanner.DiscardedAny() ? kBrokenAnswer : kNoAnswer;
                }
                continue;
            }
            // A thread that ran late on a busy host has not yet read bytes that came in time:
            // what the line already holds is taken before any time counts as passed.
            looked = true;
        } else {
            if (scanner.HasPending()) {
                until = std::min(until, lastByte + waits_.nextByte);
            }
            wait = Deadline::Until(until);
            looked = false;
        }
        uint8_t buffer[64];
        std::size_t got = 0;
        switch (line_->Read(buffer, sizeof buffer, wait, got)) {
        case SerialLine::ReadOutcome::Data:
            scanner.Feed(buffer, got);
            lastByte = Deadline::Clock::now();
            anyByte = true;
            break;
        case SerialLine::ReadOutcome::Silence:
            break;
        case SerialLine::ReadOutcome::Lost:
            return kDeviceLost;
        case SerialLine::ReadOutcome::Failed:
            return kReadFailed;
        }
    }
}

} // namespace drivers
