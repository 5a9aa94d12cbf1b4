#include "bridge/Topics.h"

namespace bridge {

const char* CommandLeaf(CommandKind kind) {
    return kind == CommandKind::SetOutputs ? leaf::kSetOutputs : leaf::kClearStatus;
}

Topics::Topics(std::string site) : root_("rt417/" + std::move(site) + "/") {}

std::string Topics::BridgeOnline() const {
    return root_ + leaf::kOnline;
}

std::string Topics::Module(const std::string& module, const std::string& leafName) const {
    return root_ + module + "/" + leafName;
}

std::string Topics::Command(const std::string& module, CommandKind kind) const {
    return Module(module, CommandLeaf(kind));
}

std::optional<Topics::CommandTopic> Topics::MatchCommand(const std::string& topic) const {
    if (topic.compare(0, root_.size(), root_) != 0) {
        return std::nullopt;
    }
    const std::string rest = topic.substr(root_.size());
    const std::size_t slash = rest.find('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    const std::string tail = rest.substr(slash + 1);
    for (const CommandKind kind : {CommandKind::SetOutputs, CommandKind::ClearStatus}) {
        if (tail == CommandLeaf(kind)) {
            return CommandTopic{rest.substr(0, slash), kind};
        }
    }
    return std::nullopt;
}

} // namespace bridge
