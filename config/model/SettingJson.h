#pragma once
// A setting's value in JSON, as the journal, rt417ctl's documents and the bridge's topics give it:
// the rate in Bd for baud, the profile's word for frequency_range and the output functions, a
// number otherwise.

#include "config/model/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace config::model {

nlohmann::json SettingValueAsJson(const Setting& setting, uint32_t value);

} // namespace config::model
