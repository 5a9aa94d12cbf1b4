#pragma once
// A failed link call in the service's own English, with the driver's code and the driver's own
// text (which may be in another language) kept as separate fields.

#include <cstdint>
#include <string>

namespace bridge {

struct LinkFailure {
    uint32_t code = 0;
    std::string driverText; // as the driver (or the binding) gives it, UTF-8
};

// What the code means, in English: the binding's own codes by name, a driver's by its range.
std::string DescribeResult(uint32_t code);

// For a log line: `<description> (code=11 driver_text="...")`.
std::string LogFields(const LinkFailure& failure);

} // namespace bridge
