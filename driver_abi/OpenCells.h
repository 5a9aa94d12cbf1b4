#pragma once
// Parameter cells for a driver's Init: a 32-bit number or the address of a zero-terminated
// Windows-1250 text, so one cell must hold a pointer.

#include "driver_abi/rt417_link.h"

#include <array>
#include <cstdint>

namespace driver_abi {

using OpenCells = std::array<intptr_t, RT417_OPEN_CELLS>;

} // namespace driver_abi
