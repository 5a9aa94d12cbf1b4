/*
 * Builds the bridge's topic names and reads them back. Both directions use CommandLeaf for a
 * command's spelling, so a topic built for a command is matched by the same text. The root, fixed
 * at construction, starts each topic and pattern, and a topic that does not begin with it is
 * refused before its module and leaf are looked at.
 */
#include "bridge/Topics.h"

namespace bridge {

namespace {

constexpr unsigned kOutputCount = 8;

} // namespace

// bit counts only for SetOutput: 3 gives "outputs/3/set".
std::string CommandLeaf(CommandKind kind, unsigned bit) {
    switch (kind) {
    case CommandKind::SetOutputs:
        return leaf::kSetOutputs;
    case CommandKind::SetOutput:
        return std::string(leaf::kOutputs) + "/" + std::to_string(bit) + "/set";
    case CommandKind::ApplyConfig:
        return leaf::kApplyConfig;
    case CommandKind::ClearStatus:
        break;
    }
    return leaf::kClearStatus;
}

// The comparison is exact, so case matters: "State" is not reserved.
bool IsReservedModuleName(const std::string& name) {
    return name == leaf::kOnline || name == leaf::kState || name == leaf::kDiscovery ||
           name == leaf::kInstance;
}

// The closing slash belongs to the root, so site "a" does not match topics of site "ab".
Topics::Topics(const std::string& site, const std::string& prefix)
    : root_(prefix + "/" + site + "/") {}

std::string Topics::Module(const std::string& module, const std::string& leafName) const {
    return root_ + module + "/" + leafName;
}

std::string Topics::Command(const std::string& module, CommandKind kind, unsigned bit) const {
    return Module(module, CommandLeaf(kind, bit));
}

// SetOutput needs a wildcard where CommandLeaf would put a bit number, so its pattern is written
// out here.
std::string Topics::CommandPattern(CommandKind kind) const {
    return kind == CommandKind::SetOutput ? root_ + "+/" + leaf::kOutputs + "/+/set"
                                          : Module("+", CommandLeaf(kind));
}

// Three verbs at three depths give nine patterns; for set they end in "+/set", "+/+/set" and
// "+/+/+/set".
std::vector<std::string> Topics::CommandListenPatterns() const {
    std::vector<std::string> patterns;
    for (const char* verb : {"set", "clear", "apply"}) {
        std::string levels = root_ + "+/";
        for (int depth = 0; depth < 3; ++depth) {
            patterns.push_back(levels + verb);
            levels += "+/";
        }
    }
    return patterns;
}

std::optional<std::pair<std::string, std::string>>
Topics::SplitModule(const std::string& topic) const {
    if (topic.compare(0, root_.size(), root_) != 0) {
        return std::nullopt;
    }
    const std::string rest = topic.substr(root_.size());
    const std::size_t slash = rest.find('/');
    // Refuses a rest with no slash, an empty module ("/set") or nothing after the module
    // ("boiler/").
    if (slash == std::string::npos || slash == 0 || slash + 1 == rest.size()) {
        return std::nullopt;
    }
    return std::make_pair(rest.substr(0, slash), rest.substr(slash + 1));
}

std::optional<CommandTopic> Topics::MatchCommand(const std::string& topic) const {
    const auto split = SplitModule(topic);
    if (!split) {
        return std::nullopt;
    }
    const std::string& module = split->first;
    const std::string& tail = split->second;
    for (const CommandKind kind :
         {CommandKind::SetOutputs, CommandKind::ClearStatus, CommandKind::ApplyConfig}) {
        if (tail == CommandLeaf(kind)) {
            return CommandTopic{module, kind, 0};
        }
    }
    // Comparing whole leaves instead of parsing a number means "outputs/8/set" and
    // "outputs/03/set" match nothing.
    for (unsigned bit = 0; bit < kOutputCount; ++bit) {
        if (tail == CommandLeaf(CommandKind::SetOutput, bit)) {
            return CommandTopic{module, CommandKind::SetOutput, bit};
        }
    }
    return std::nullopt;
}

} // namespace bridge
