#pragma once
// The bridge's MQTT topics: everything lives under <prefix>/<site>/ (prefix "rt417" unless the
// configuration names another).
//   <prefix>/<site>/online                  the bridge itself: online, or offline (also its last
//   will) <prefix>/<site>/state                   the bridge's counters <prefix>/<site>/discovery
//   the Home Assistant topics it published (its own record) <prefix>/<site>/instance which process
//   holds the bridge's connection <prefix>/<site>/<module>/<leaf>         a module's values, state
//   and errors <prefix>/<site>/<module>/outputs/set    command: set DOUT0-DOUT7
//   <prefix>/<site>/<module>/outputs/N/set  command: set DOUTN ON or OFF
//   <prefix>/<site>/<module>/status/clear   command: clear the status register
//   <prefix>/<site>/<module>/config/apply   command: write the module's desired profile

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bridge {

namespace leaf {
inline constexpr const char* kIdent = "ident";
inline constexpr const char* kConfig = "config";
inline constexpr const char* kFrequency = "frequency";
inline constexpr const char* kInputs = "inputs";
inline constexpr const char* kStatus = "status";
inline constexpr const char* kOnline = "online";
inline constexpr const char* kHealth = "health";
inline constexpr const char* kOutputs = "outputs";
inline constexpr const char* kError = "error";
inline constexpr const char* kDrift = "drift";
inline constexpr const char* kState = "state";
inline constexpr const char* kDiscovery = "discovery";
inline constexpr const char* kInstance = "instance";
inline constexpr const char* kSetOutputs = "outputs/set";
inline constexpr const char* kClearStatus = "status/clear";
inline constexpr const char* kApplyConfig = "config/apply";
// Progress and result of an apply (not retained).
inline constexpr const char* kApplyResult = "config/apply/result";
// The commands the bridge carries out, as its answer to one it cannot lists them.
inline constexpr const char* kCommandList =
    "outputs/set, outputs/0-7/set, status/clear, config/apply";
} // namespace leaf

enum class CommandKind { SetOutputs, SetOutput, ClearStatus, ApplyConfig };

// A command's topic, read: which module, what, and for SetOutput which DOUT.
struct CommandTopic {
    std::string module;
    CommandKind kind = CommandKind::SetOutputs;
    unsigned bit = 0;
};

// The leaf of a command's topic ("outputs/set", "outputs/3/set").
std::string CommandLeaf(CommandKind kind, unsigned bit = 0);

// Names a module may not take: the bridge's own topics beside the modules'.
bool IsReservedModuleName(const std::string& name);

class Topics {
public:
    explicit Topics(const std::string& site, const std::string& prefix = "rt417");

    // <prefix>/<site>/online, /state, /discovery
    std::string Bridge(const char* leafName) const { return root_ + leafName; }
    std::string BridgeOnline() const { return Bridge(leaf::kOnline); }
    // <prefix>/<site>/<module>/<leaf>
    std::string Module(const std::string& module, const std::string& leafName) const;
    std::string Command(const std::string& module, CommandKind kind, unsigned bit = 0) const;
    // The patterns subscribed to for every module's commands.
    std::string CommandPattern(CommandKind kind) const;
    // The patterns the bridge subscribes to: every topic of this site one to three levels
    // below a module whose last level is a command's verb (set, clear, apply), so that a
    // mistyped or out-of-range command (outputs/9/set, output/set) reaches the bridge and is
    // answered instead of vanishing.
    std::vector<std::string> CommandListenPatterns() const;

    // Which module and command a topic names, if it is a command topic of this site.
    std::optional<CommandTopic> MatchCommand(const std::string& topic) const;
    // For a topic of this site: its first level below the site (the module it names) and the
    // rest ("boiler", "output/set"); nothing for a topic outside the site or without a rest.
    std::optional<std::pair<std::string, std::string>> SplitModule(const std::string& topic) const;

private:
    std::string root_; // "<prefix>/<site>/"
};

} // namespace bridge
