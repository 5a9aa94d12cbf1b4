#include "drivers/core/DriverEntries.h"

#include "drivers/core/DriverCodes.h"
#include "drivers/core/LinkTable.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace drivers {

namespace {

// The driver's one piece of state: its open links.
struct DriverState {
    std::mutex mutex;
    LinkTable links;
};

DriverState& State() {
    static DriverState state;
    return state;
}

// A link starts its sequence numbers somewhere else each time, so that a late answer meant for
// a link closed just before is not taken by the next one.
uint8_t FirstSequence() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<uint8_t>(ticks ^ (ticks >> 8) ^ (ticks >> 16));
}

constexpr std::size_t kRequestCells = 8; // address, command, index, D0-D4
constexpr std::size_t kAnswerDataCells = 4;

bool BuildRequest(const uint32_t* cells, RequestFrame& frame) {
    for (std::size_t i = 0; i < kRequestCells; ++i) {
        if (cells[i] > 0xFF) {
            return false;
        }
    }
    frame.address = static_cast<uint8_t>(cells[0]);
    frame.command = static_cast<uint8_t>(cells[1]);
    frame.index = static_cast<uint8_t>(cells[2]);
    for (std::size_t i = 0; i < frame.d.size(); ++i) {
        frame.d[i] = static_cast<uint8_t>(cells[3 + i]);
    }
    return true;
}

uint32_t Exchange(uint32_t handle, const uint32_t* request, AnswerFrame& answer) {
    std::lock_guard<std::mutex> lock(State().mutex);
    Link* link = State().links.Find(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    RequestFrame frame;
    if (!BuildRequest(request, frame)) {
        return kBadRequestCell;
    }
    frame.sequence = link->sequence.Next();
    return link->transport->Exchange(frame, answer);
}

} // namespace

uint32_t DriverVersion() {
    return RT417_DRIVER_VERSION;
}

uint32_t InitLink(uint32_t* handle, const TransportOpener& open) {
    if (handle == nullptr) {
        return kNullPointer;
    }
    std::lock_guard<std::mutex> lock(State().mutex);
    std::unique_ptr<Transport> transport;
    const uint32_t code = open(transport);
    if (code != kOk) {
        return code;
    }
    const uint32_t issued =
        State().links.Add(std::make_unique<Link>(std::move(transport), FirstSequence()));
    if (issued == 0) {
        return kTooManyLinks;
    }
    *handle = issued;
    return kOk;
}

uint32_t SetLinkConfig(uint32_t handle, uint32_t baud, uint32_t timing, uint32_t mode) {
    std::lock_guard<std::mutex> lock(State().mutex);
    Link* link = State().links.Find(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    const LineConfig config{baud, timing, mode};
    const uint32_t code = link->transport->Configure(config);
    if (code == kOk) {
        link->config = config;
    }
    return code;
}

uint32_t GetLinkConfig(uint32_t handle, uint32_t* baud, uint32_t* timing, uint32_t* mode) {
    if (baud == nullptr || timing == nullptr || mode == nullptr) {
        return kNullPointer;
    }
    std::lock_guard<std::mutex> lock(State().mutex);
    const Link* link = State().links.Find(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    *baud = link->config.baud;
    *timing = link->config.timingMs;
    *mode = link->config.mode;
    return kOk;
}

uint32_t SendRequest(uint32_t handle, const uint32_t* request, uint32_t* answer, uint32_t* status,
                     uint32_t* result) {
    AnswerFrame frame;
    uint32_t code = kNullPointer;
    if (request != nullptr && answer != nullptr && status != nullptr && result != nullptr) {
        code = Exchange(handle, request, frame);
    }
    if (code == kOk) {
        for (std::size_t i = 0; i < kAnswerDataCells; ++i) {
            answer[i] = frame.d[1 + i];
        }
        *status = frame.d[0];
        *result = frame.status == kModuleDone ? kOk : CodeForModuleStatus(frame.status);
        return *result;
    }
    // A link failure leaves no stale data behind in the outputs the caller gave.
    if (answer != nullptr) {
        std::fill(answer, answer + kAnswerDataCells, 0u);
    }
    if (status != nullptr) {
        *status = 0;
    }
    if (result != nullptr) {
        *result = code;
    }
    return code;
}

uint32_t CloseLink(uint32_t* handle) {
    if (handle == nullptr) {
        return kNullPointer;
    }
    std::lock_guard<std::mutex> lock(State().mutex);
    if (!State().links.Remove(*handle)) {
        return kBadHandle;
    }
    *handle = 0;
    return kOk;
}

uint32_t CodeText(uint32_t code, uint32_t* text) {
    if (text == nullptr) {
        return kNullPointer;
    }
    WriteDriverCodeText(code, text);
    return kOk;
}

} // namespace drivers
