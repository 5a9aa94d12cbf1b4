#pragma once
// JSON as the bridge reads it from outside (its configuration, command payloads): a key given
// twice in one object is refused, naming it, instead of the last one silently winning.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace bridge {

struct StrictJson {
    std::optional<nlohmann::json> document;
    // When document is empty: "not valid JSON", or "<path>: given twice" (path as
    // "buses[0].modules[1].address", or the bare key at the top).
    std::string error;
};

StrictJson ParseStrictJson(std::string_view text, bool allowComments = false);

} // namespace bridge
