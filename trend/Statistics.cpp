/*
 * Gathers the extremes, mean and places in one pass, skipping samples without the value.
 */
#include "trend/Statistics.h"

#include <algorithm>

namespace trend {

Summary Summarise(const SampleStore& store, std::size_t from, Quantity q) {
    Summary s;
    double sum = 0.0;
    for (std::size_t i = from; i < store.Size(); ++i) {
        if (!store.Has(i, q)) {
            continue;
        }
        const double value = store.Value(i, q);
        // The first value always seeds both extremes, so the initial 0.0 never competes; on a tie
        // the earliest index stays.
        if (s.count == 0 || value < s.min) {
            s.min = value;
            s.minIndex = i;
        }
        if (s.count == 0 || value > s.max) {
            s.max = value;
            s.maxIndex = i;
        }
        s.places = std::max(s.places, store.Places(i, q));
        sum += value;
        ++s.count;
    }
    if (s.count > 0) {
        s.mean = sum / static_cast<double>(s.count);
    }
    return s;
}

} // namespace trend
