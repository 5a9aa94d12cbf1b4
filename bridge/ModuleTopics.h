#pragma once
// The topics of one module, named once when its worker starts.

#include "bridge/Topics.h"

#include <string>

namespace bridge {

struct ModuleTopics {
    ModuleTopics() = default;
    ModuleTopics(const Topics& topics, const std::string& module);

    std::string frequency, inputs, status; // the polled values
    std::string online, health, ident, config, outputs, error, drift, applyResult;
};

} // namespace bridge
