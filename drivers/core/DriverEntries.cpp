#include "drivers/core/DriverEntries.h"

#include "drivers/core/DriverCodes.h"
#include "drivers/core/FrameTrace.h"
#include "drivers/core/LinkTable.h"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace drivers {

namespace {

// The driver's one piece of state: its open links. The lock guards the table only and is held
// just to find, add or remove a link, never across an exchange: links of one driver used from
// different threads do not wait on each other.
struct DriverState {
    std::mutex mutex;
    LinkTable links;
};

DriverState& State() {
    static DriverState state;
    return state;
}

std::shared_ptr<Link> FindLink(uint32_t handle) {
    const std::lock_guard<std::mutex> lock(State().mutex);
    return State().links.Find(handle);
}

// A link starts its sequence numbers somewhere else each time, so that a late answer meant for
// a link closed just before is not taken by the next one.
uint8_t FirstSequence() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return static_cast<uint8_t>(ticks ^ (ticks >> 8) ^ (ticks >> 16));
}

constexpr std::size_t kRequestCells = 8; // address, command, index, D0-D4
constexpr std::size_t kAnswerDataCells = 4;

bool BuildRequest(const uint32_t* cells, protocol::RequestFrame& frame) {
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

uint32_t Exchange(uint32_t handle, const uint32_t* request, protocol::AnswerFrame& answer) {
    const std::shared_ptr<Link> link = FindLink(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    protocol::RequestFrame frame;
    if (!BuildRequest(request, frame)) {
        return kBadRequestCell;
    }
    const std::lock_guard<std::mutex> lock(link->mutex);
    frame.sequence = link->sequence.Next();
    if (link->traceFd < 0) {
        // The clock is read only for a trace: untraced, an exchange costs what its transport does.
        return link->transport->Exchange(frame, answer);
    }
    const auto start = std::chrono::steady_clock::now();
    const uint32_t code = link->transport->Exchange(frame, answer);
    TraceExchange(link->traceFd, frame, answer, code, std::chrono::steady_clock::now() - start);
    return code;
}

} // namespace

uint32_t DriverVersion() {
    return RT417_DRIVER_VERSION;
}

uint32_t DriverConcurrent() {
    return 1;
}

uint32_t InitLink(uint32_t* handle, const TransportOpener& open) {
    if (handle == nullptr) {
        return kNullPointer;
    }
    // Opened outside the table's lock: a device that is slow to open holds up no other link.
    std::unique_ptr<Transport> transport;
    const uint32_t code = open(transport);
    if (code != kOk) {
        return code;
    }
    // The trace is asked for before a link is opened, so it is looked up here, not per exchange.
    auto link = std::make_shared<Link>(std::move(transport), FirstSequence(), TraceDescriptor());
    uint32_t issued = 0;
    {
        const std::lock_guard<std::mutex> lock(State().mutex);
        issued = State().links.Add(std::move(link));
    }
    if (issued == 0) {
        return kTooManyLinks;
    }
    *handle = issued;
    return kOk;
}

uint32_t SetLinkConfig(uint32_t handle, uint32_t baud, uint32_t timing, uint32_t mode) {
    const std::shared_ptr<Link> link = FindLink(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    const std::lock_guard<std::mutex> lock(link->mutex);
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
    const std::shared_ptr<Link> link = FindLink(handle);
    if (link == nullptr) {
        return kBadHandle;
    }
    const std::lock_guard<std::mutex> lock(link->mutex);
    *baud = link->config.baud;
    *timing = link->config.timingMs;
    *mode = link->config.mode;
    return kOk;
}

uint32_t SendRequest(uint32_t handle, const uint32_t* request, uint32_t* answer, uint32_t* status,
                     uint32_t* result) {
    protocol::AnswerFrame frame;
    uint32_t code = kNullPointer;
    if (request != nullptr && answer != nullptr && status != nullptr && result != nullptr) {
        code = Exchange(handle, request, frame);
    }
    if (code == kOk) {
        for (std::size_t i = 0; i < kAnswerDataCells; ++i) {
            answer[i] = frame.d[1 + i];
        }
        *status = frame.d[0];
        *result = frame.status == protocol::kModuleDone ? kOk : CodeForModuleStatus(frame.status);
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
    {
        // A link still in use on another thread is closed when that use ends.
        const std::lock_guard<std::mutex> lock(State().mutex);
        if (!State().links.Remove(*handle)) {
            return kBadHandle;
        }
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
