#pragma once
// The bridge's MQTT topics: everything lives under rt417/<site>/.
//   rt417/<site>/online                  the bridge itself: true, or false by its last will
//   rt417/<site>/<module>/<leaf>         a module's values, state and errors
//   rt417/<site>/<module>/outputs/set    command: set DOUT0-DOUT7
//   rt417/<site>/<module>/status/clear   command: clear the status register

#include <optional>
#include <string>

namespace bridge {

namespace leaf {
inline constexpr const char* kIdent = "ident";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kFrequency = "frequency";
inline constexpr const char* kInputs = "inputs";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOutputs = "outputs";
inline constexpr const char* kError = "error";
inline constexpr const char* kSetOutputs = "outputs/set";
inline constexpr const char* kClearStatus = "status/clear";
} // namespace leaf

enum class CommandKind { SetOutputs, ClearStatus };

// The leaf of a command's topic ("outputs/set").
const char* CommandLeaf(CommandKind kind);

class Topics {
public:
    explicit Topics(std::string site);

    // rt417/<site>/online
    std::string BridgeOnline() const;
    // rt417/<site>/<module>/<leaf>
    std::string Module(const std::string& module, const std::string& leafName) const;
    std::string Command(const std::string& module, CommandKind kind) const;

    struct CommandTopic {
        std::string module;
        CommandKind kind;
    };
    // Which module and command a topic names, if it is a command topic of this site.
    std::optional<CommandTopic> MatchCommand(const std::string& topic) const;

private:
    std::string root_; // "rt417/<site>/"
};

} // namespace bridge
