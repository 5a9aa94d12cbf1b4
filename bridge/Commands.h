#pragma once
// Validation of command payloads: nothing reaches a module unless its payload passed here.
//   outputs/set    129 | "0x81" | {"value": 129} | {"value": "0x81"}   DOUT0-DOUT7, bit n = DOUTn
//                  (texts in the tool's integer syntax; the value must be 0-255)
//   outputs/N/set  ON | OFF (as Home Assistant's switch sends them; also true, false, 1, 0)
//   status/clear   an empty payload or true
//   config/apply   an empty payload or true
// A JSON object with a key given twice is refused.

#include "bridge/Topics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bridge {

// Longer payloads are refused unread.
inline constexpr std::size_t kMaxCommandPayload = 256;

struct Command {
    CommandKind kind = CommandKind::SetOutputs;
    uint8_t outputs = 0; // SetOutputs
    unsigned bit = 0;    // SetOutput: which DOUT
    bool on = false;     // SetOutput
};

struct ParsedCommand {
    std::optional<Command> command;
    std::string error; // why the payload was refused, when command is empty
};

ParsedCommand ParseCommand(const CommandTopic& topic, std::string_view payload);

} // namespace bridge
