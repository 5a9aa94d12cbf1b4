#pragma once
// A failed link call in the service's own English, with the driver's code and the driver's own
// text (which may be in another language) kept as separate fields.

#include "links/Result.h"

#include <cstdint>
#include <string>

namespace bridge {

// What the code means, in English: the binding's own codes by name, a driver's by its range.
std::string DescribeResult(uint32_t code);

// For a log line: `<description> (code=11 driver_text="...")`.
std::string LogFields(const links::Result& failure);

} // namespace bridge
