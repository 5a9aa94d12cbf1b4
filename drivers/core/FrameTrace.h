#pragma once
// Every exchange written, on request, to a file descriptor: the request frame as sent, the
// answer frame as accepted (or the code when none came) and the time between them. A program
// asks for it by putting the descriptor's number into the environment variable RT417_TRACE_FD
// before it opens a link (rt417ctl -v gives 2, standard error); without it nothing is written.
// The variable is read once per link, when it is opened: an exchange pays nothing for the trace
// unless it is on.

#include "protocol/Frame.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace drivers {

// The descriptor RT417_TRACE_FD names (0-1024), or -1 when it is unset, empty or no such number.
int TraceDescriptor();

// Writes one exchange to fd as two lines ("→ A5 01 ..." and "← 5A 01 ... (1.234 ms)", or
// "← nic, kód 11 (100.123 ms)").
void TraceExchange(int fd, const protocol::RequestFrame& request,
                   const protocol::AnswerFrame& answer, uint32_t code,
                   std::chrono::steady_clock::duration took);

// Writes text to descriptor fd in one write, so that its lines stay together beside other
// output; a trace that cannot be written is no failure of the exchange. The C runtime's
// descriptor on Windows.
void WriteTrace(int fd, const std::string& text);

} // namespace drivers
