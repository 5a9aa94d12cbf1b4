#include "drivers/core/SerialTransport.h"

#include "drivers/core/DriverCodes.h"
#include "protocol/AnswerScanner.h"

#include <algorithm>

namespace drivers {

namespace {

constexpr uint32_t kBitsPerByte = 10; // start bit, 8 data bits, stop bit
constexpr int kModuleTurnaroundMs = 5;
// Pseudo-terminals and USB converters add latency of their own.
constexpr int kMarginMs = 50;

} // namespace

std::chrono::milliseconds SerialExchangeTime(uint32_t baud) {
    const uint64_t bits = uint64_t{protocol::kRequestSize + protocol::kAnswerSize} * kBitsPerByte;
    const uint64_t wireMs = (bits * 1000 + baud - 1) / std::max<uint32_t>(baud, 1);
    return std::chrono::milliseconds(wireMs + kModuleTurnaroundMs + kMarginMs);
}

uint32_t OpenSerialDevice(const DeviceChoice& choice, std::unique_ptr<Transport>& transport) {
    if (choice.code != kOk) {
        return choice.code;
    }
    return SerialTransport::Open(choice.path, transport);
}

uint32_t SerialTransport::Open(const std::string& path, std::unique_ptr<Transport>& transport) {
    std::unique_ptr<SerialLine> line;
    const uint32_t code = SerialLine::Open(path, line);
    if (code != kOk) {
        return code;
    }
    transport = std::make_unique<SerialTransport>(std::move(line));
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
    return kOk;
}

uint32_t SerialTransport::Exchange(const protocol::RequestFrame& request,
                                   protocol::AnswerFrame& answer) {
    const Deadline deadline(SerialExchangeTime(config_.baud));
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    line_->DropInput();
    const uint32_t written = line_->WriteAll(bytes.data(), bytes.size(), deadline);
    if (written != kOk) {
        return written;
    }

    protocol::AnswerScanner scanner(bytes);
    const auto silenceLimit = std::chrono::milliseconds(config_.timingMs);
    Deadline::Clock::time_point lastByte = Deadline::Clock::now();
    for (;;) {
        if (auto found = scanner.TakeAnswer()) {
            answer = *found;
            return kOk;
        }
        int waitMs = deadline.RemainingMs();
        if (scanner.HasPending()) {
            waitMs = std::min(waitMs, Deadline::MsUntil(lastByte + silenceLimit));
        }
        if (waitMs == 0) {
            scanner.DropPending();
            if (deadline.Passed()) {
                return scanner.DiscardedAny() ? kBrokenAnswer : kNoAnswer;
            }
            continue;
        }
        uint8_t buffer[64];
        std::size_t got = 0;
        switch (line_->Read(buffer, sizeof buffer, waitMs, got)) {
        case SerialLine::ReadOutcome::Data:
            scanner.Feed(buffer, got);
            lastByte = Deadline::Clock::now();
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
