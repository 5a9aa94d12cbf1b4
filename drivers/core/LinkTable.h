#pragma once
// The open links of one driver library, each under a small non-zero handle. 0 is never a handle,
// and a closed handle is not issued again soon, so a caller holding a stale one meets a closed
// link rather than someone else's.
//
// The table itself is not guarded: the driver holds a short lock around each use. A link found is
// shared, so that closing its handle while another thread still works on it (which the caller
// should not do, but may) frees it only after that work; each link has its own lock for its
// transport, sequence and settings.

#include "drivers/core/Transport.h"
#include "protocol/SequenceCounter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace drivers {

struct Link {
    Link(std::unique_ptr<Transport> t, uint8_t firstSequence, int trace)
        : transport(std::move(t)), sequence(firstSequence), traceFd(trace) {}

    std::mutex mutex; // held for every use of the members below
    std::unique_ptr<Transport> transport;
    protocol::SequenceCounter sequence;
    LineConfig config;
    const int traceFd; // where each exchange is traced, -1 for nowhere; fixed when opened
};

class LinkTable {
public:
    static constexpr std::size_t kMaxLinks = 64;
    static constexpr uint32_t kLastHandle = 0xFFFF;

    // Stores the link and gives its handle; 0 when the table is full.
    uint32_t Add(std::shared_ptr<Link> link);

    // The link of a handle, or null for a handle not open.
    std::shared_ptr<Link> Find(uint32_t handle) const;

    // Closes the link of a handle; false when the handle is not open.
    bool Remove(uint32_t handle);

private:
    std::map<uint32_t, std::shared_ptr<Link>> links_;
    uint32_t next_ = 1;
};

} // namespace drivers
