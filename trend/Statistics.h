#pragma once
// Minimum, maximum and mean of one quantity over the samples from an index to the newest.

#include "trend/Sample.h"
#include "trend/SampleStore.h"

#include <cstddef>

namespace trend {

struct Summary {
    std::size_t count = 0; // samples that have the value; the rest are empty without it
    std::size_t minIndex = 0;
    std::size_t maxIndex = 0;
    double min = 0.0;
    double max = 0.0;
    double mean = 0.0;
    int places = 0; // the most places among the values, for the mean's text
};

Summary Summarise(const SampleStore& store, std::size_t from, Quantity q);

} // namespace trend
