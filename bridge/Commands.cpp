/*
 * Turns a command topic and its raw payload into a checked command or the reason for refusing it.
 * ParseCommand tests the length first, then branches on the topic's kind: a single output takes a
 * plain word, the other kinds take JSON, and the two without a value also accept an empty payload.
 * The helpers keep no state, and a refusal comes back as text, not as an exception.
 */
#include "bridge/Commands.h"

#include "bridge/StrictJson.h"
#include "platform/IntText.h"

#include <nlohmann/json.hpp>

#include <cctype>

namespace bridge {

namespace {

using nlohmann::json;

std::optional<uint8_t> OutputByte(const json& value) {
    std::optional<int64_t> number;
    if (value.is_number_integer()) {
        number = value.get<int64_t>();
        // An unsigned number past the signed 64-bit range would wrap in the conversion above, so
        // its size is checked in unsigned form.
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
    // Bare value and object form meet here: 129 and {"value": 129} both reach OutputByte as the
    // number 129.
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
    return ParsedCommand{Command{CommandKind::SetOutputs, *outputs, 0, false}, {}};
}

ParsedCommand ParseSetOutput(unsigned bit, std::string_view payload) {
    std::string word(payload);
    for (char& c : word) {
        // toupper is undefined for negative values, hence the cast. Blanks are not trimmed, so
        // "on" passes and "on " is refused.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (word == "ON" || word == "TRUE" || word == "1") {
        return ParsedCommand{Command{CommandKind::SetOutput, 0, bit, true}, {}};
    }
    if (word == "OFF" || word == "FALSE" || word == "0") {
        return ParsedCommand{Command{CommandKind::SetOutput, 0, bit, false}, {}};
    }
    return Refused("expected ON or OFF");
}

} // namespace

ParsedCommand ParseCommand(const CommandTopic& topic, std::string_view payload) {
    if (payload.size() > kMaxCommandPayload) {
        return Refused("payload longer than " + std::to_string(kMaxCommandPayload) + " bytes");
    }
    // Must come before the JSON parsing below, because ON is not valid JSON.
    if (topic.kind == CommandKind::SetOutput) {
        return ParseSetOutput(topic.bit, payload);
    }
    // Clearing the status and applying the profile take no value.
    const bool plain =
        topic.kind == CommandKind::ClearStatus || topic.kind == CommandKind::ApplyConfig;
    if (plain && payload.empty()) {
        return ParsedCommand{Command{topic.kind, 0, 0, false}, {}};
    }
    const StrictJson parsed = ParseStrictJson(payload);
    if (!parsed.document) {
        return Refused(parsed.error);
    }
    const json& document = *parsed.document;
    if (plain) {
        if (document != json(true)) {
            return Refused("expected an empty payload or true");
        }
        return ParsedCommand{Command{topic.kind, 0, 0, false}, {}};
    }
    return ParseSetOutputs(document);
}

} // namespace bridge
