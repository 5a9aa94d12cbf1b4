#pragma once
// What every fuzz target uses to report a broken property: an immediate trap, which libFuzzer
// records as a crash together with the input that caused it.

namespace fuzz {

inline void Require(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

} // namespace fuzz
