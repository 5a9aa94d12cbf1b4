#pragma once
// Where the transactions of one operation go, taken once when the operation starts.

#include <cstdint>

namespace links {

class LinkBinding;

struct LinkTarget {
    uint8_t kind = 0;
    uint32_t handle = 0;
    uint8_t address = 0;
    // The binding the link is open on; null for the default binding (LinkSend and the rest).
    LinkBinding* binding = nullptr;
};

} // namespace links
