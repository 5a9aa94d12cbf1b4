#include "drivers/core/LinkTable.h"

namespace drivers {

uint32_t LinkTable::Add(std::shared_ptr<Link> link) {
    if (links_.size() >= kMaxLinks) {
        return 0;
    }
    // Handles go round 1..kLastHandle, skipping the ones open; the table is never full here.
    while (links_.count(next_) != 0) {
        next_ = next_ == kLastHandle ? 1 : next_ + 1;
    }
    const uint32_t handle = next_;
    next_ = next_ == kLastHandle ? 1 : next_ + 1;
    links_.emplace(handle, std::move(link));
    return handle;
}

std::shared_ptr<Link> LinkTable::Find(uint32_t handle) const {
    const auto found = links_.find(handle);
    return found == links_.end() ? nullptr : found->second;
}

bool LinkTable::Remove(uint32_t handle) {
    return links_.erase(handle) != 0;
}

} // namespace drivers
