#pragma once
// Round numbers for a value axis, as plotting tools label them: ticks a step of 1, 2 or 5 times a
// power of ten apart, the axis running from the tick at or below the least value to the one at
// or above the greatest, so every value and every line drawn lies inside it.

namespace trend {

struct AxisTicks {
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    int count = 2;    // ticks from low to high, both included
    int decimals = 0; // places a label needs to show the step
};

// Ticks for values from low to high (in any order), at most maxTicks of them (at least 2).
AxisTicks RoundTicks(double low, double high, int maxTicks);

} // namespace trend
