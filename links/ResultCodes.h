#pragma once
// What a call's result code means, for every program: the codes the binding gives itself and
// the drivers' codes that a caller acts on. The drivers' whole table and its texts are theirs
// (drivers/core/DriverCodes.h); 9 and 10 keep these meanings there.

#include <cstdint>

namespace links {

enum : uint32_t {
    // The request block could not be built (a driver never gives it for a fault of its own).
    kResultRequestNotBuilt = 9,
    // A link kind outside 0-4, an entry that is not bound, or handle 0.
    kResultNotBound = 10,
    // The drivers' codes for no answer within the time-out and an answer that failed its checks.
    kResultNoAnswer = 11,
    kResultBrokenAnswer = 12,
    // 100 + kind: the library does not load; 110 + kind: it lacks an entry.
    kResultLoadFailed = 100,
    kResultBadLibrary = 110,
};

// Whether the answer was lost or damaged on the way (not refused by the module): the request
// may be sent again.
inline bool AnswerLost(uint32_t code) {
    return code == kResultNoAnswer || code == kResultBrokenAnswer;
}

} // namespace links
