#pragma once
// The comparators of DOUT0-DOUT2 as the module holds them: each output's function and its
// activation and deactivation limits, read from the module in one sequence.

#include "config/ops/GroupTransfer.h"
#include "links/LinkTarget.h"

#include <array>
#include <cstdint>

namespace config::ops {

struct Comparator {
    bool comparator = false; // bit 0 of the output's function: the comparator drives it
    uint32_t activation = 0;
    uint32_t deactivation = 0;
};

// DOUT0, DOUT1, DOUT2.
using Comparators = std::array<Comparator, 3>;

// The outputs' functions and limits of an image.
Comparators ComparatorsOf(const data::ConfigImage& image);

// Reads the three functions and six limits (21 registers, back to back). comparators is only
// changed when every register has been read.
TransferResult ReadComparators(const links::LinkTarget& target, Comparators& comparators,
                               const TransferCallbacks& callbacks = {});

} // namespace config::ops
