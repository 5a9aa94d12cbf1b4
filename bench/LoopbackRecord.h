#pragma once
// Points a program data record at a module on this machine only: the LAN converter at
// 127.0.0.1, never the record's default address.

#include "data/ProgramData.h"

#include <cstdint>

namespace bench {

// LAN converter at 127.0.0.1:port, time-out 100 ms, module address 1 at 9600 Bd.
void PointAtLoopback(data::TData& data, uint16_t port);

} // namespace bench
