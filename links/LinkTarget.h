#pragma once
// Where the transactions of one operation go, taken once when the operation starts.

#include "data/ProgramData.h"

#include <cstdint>
#include <optional>

namespace links {

class LinkBinding;

struct LinkTarget {
    uint8_t kind = 0;
    uint32_t handle = 0;
    uint8_t address = 0;
    // The binding the link is open on; null for the default binding (LinkSend and the rest).
    LinkBinding* binding = nullptr;
};

// The record's link kind, handle and module address when the record holds a usable link
// (Connected set and LinkHandle non-zero), else nothing.
std::optional<LinkTarget> LinkTargetOf(const data::TData& data);

} // namespace links
