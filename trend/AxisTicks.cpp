#include "trend/AxisTicks.h"

#include <algorithm>
#include <cmath>

namespace trend {

AxisTicks RoundTicks(double low, double high, int maxTicks) {
    maxTicks = std::max(maxTicks, 2);
    if (!std::isfinite(low) || !std::isfinite(high)) {
        return {};
    }
    if (low > high) {
        std::swap(low, high);
    }
    if (high == low) {
        // A flat line gets room of its own around it.
        const double room = low != 0.0 ? std::fabs(low) * 0.01 : 1.0;
        low -= room;
        high += room;
    }
    const double rough = (high - low) / (maxTicks - 1);
    // The tolerance keeps a value that lies on a step from being taken for one just past it.
    constexpr double kTolerance = 1e-9;
    AxisTicks ticks;
    for (double power = std::pow(10.0, std::floor(std::log10(rough)));; power *= 10.0) {
        for (const double multiple : {1.0, 2.0, 5.0}) {
            ticks.step = multiple * power;
            ticks.low = std::floor(low / ticks.step + kTolerance) * ticks.step;
            ticks.high = std::ceil(high / ticks.step - kTolerance) * ticks.step;
            ticks.count = static_cast<int>(std::lround((ticks.high - ticks.low) / ticks.step)) + 1;
            if (ticks.count <= maxTicks) {
                ticks.decimals =
                    std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + kTolerance)));
                return ticks;
            }
        }
    }
}

} // namespace trend
