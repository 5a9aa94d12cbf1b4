#include "bridge/Commands.h"

#include "platform/IntText.h"

#include <nlohmann/json.hpp>

namespace bridge {

namespace {

using nlohmann::json;

std::optional<uint8_t> OutputByte(const json& value) {
    std::optional<int64_t> number;
    if (value.is_number_integer()) {
        number = value.get<int64_t>();
        if (value.is_number_unsigned() && value.get<uint64_t>() > 0xFF) {
            return std::nullopt;
        }
    } else if (value.is_string()) {
        if (const std::optional<int32_t> parsed = platform::ParseInt(value.get<std::string>())) {
            number = *parsed;
        }
    }
    if (!number || *number < 0 || *number > 0xFF) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(*number);
}

ParsedCommand Refused(std::string why) {
    return ParsedCommand{std::nullopt, std::move(why)};
}

ParsedCommand ParseSetOutputs(const json& document) {
    const json* value = &document;
    if (document.is_object()) {
        if (document.size() != 1 || !document.contains("value")) {
            return Refused("expected {\"value\": 0-255} and nothing else");
        }
        value = &document["value"];
    }
    const std::optional<uint8_t> outputs = OutputByte(*value);
    if (!outputs) {
        return Refused("expected a whole number 0-255 (e.g. 129 or \"0x81\")");
    }
    return ParsedCommand{Command{CommandKind::SetOutputs, *outputs}, {}};
}

} // namespace

ParsedCommand ParseCommand(CommandKind kind, std::string_view payload) {
    if (payload.size() > kMaxCommandPayload) {
        return Refused("payload longer than " + std::to_string(kMaxCommandPayload) + " bytes");
    }
    if (kind == CommandKind::ClearStatus && payload.empty()) {
        return ParsedCommand{Command{CommandKind::ClearStatus, 0}, {}};
    }
    const json document = json::parse(payload.begin(), payload.end(), nullptr, false);
    if (document.is_discarded()) {
        return Refused("not valid JSON");
    }
    if (kind == CommandKind::ClearStatus) {
        if (document != json(true)) {
            return Refused("expected an empty payload or true");
        }
        return ParsedCommand{Command{CommandKind::ClearStatus, 0}, {}};
    }
    return ParseSetOutputs(document);
}

} // namespace bridge
