#pragma once
// SIGINT and SIGTERM (Ctrl+C, Ctrl+Break and the console closed on Windows) held back while a
// command runs, so that they end it between two transactions: a register in hand is finished and
// the link is closed as usual.

#include "platform/StopRequests.h"

namespace cli {

using StopSignals = platform::StopRequests;

} // namespace cli
