#pragma once
// The one interface through which the protocol core reaches a link: a serial line or UDP.

#include "protocol/Frame.h"

#include <cstdint>

namespace drivers {

// Values of SetConfig. Until SetConfig a link runs at 9600 Bd with the tool's timing for it.
struct LineConfig {
    uint32_t baud = 9600;
    uint32_t timingMs = 13; // longest silence between two bytes of one answer
    uint32_t mode = 2;      // 8 data bits, no parity, 1 stop bit
};

class Transport {
public:
    virtual ~Transport() = default;

    // Applies the values of SetConfig; a link with no line only accepts them. Returns a driver
    // code; on failure the link keeps its previous settings.
    virtual uint32_t Configure(const LineConfig& config) = 0;

    // One exchange: sends the request and waits for the answer with the request's address and
    // sequence number, within the link's time-out; nothing left from before is ever taken for
    // it. Returns a driver code (11 when nothing that may have been the answer came, 12 when it
    // came damaged or cut short); answer is written only on success.
    virtual uint32_t Exchange(const protocol::RequestFrame& request,
                              protocol::AnswerFrame& answer) = 0;
};

} // namespace drivers
