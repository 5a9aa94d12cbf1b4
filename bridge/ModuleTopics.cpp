/*
 * Builds a module's topic strings in one go, so that later code reads finished strings instead of
 * composing them.
 */
#include "bridge/ModuleTopics.h"

namespace bridge {

// Each member owns its string, so neither argument has to outlive the constructor.
ModuleTopics::ModuleTopics(const Topics& topics, const std::string& module)
    : frequency(topics.Module(module, leaf::kFrequency)),
      inputs(topics.Module(module, leaf::kInputs)), status(topics.Module(module, leaf::kStatus)),
      online(topics.Module(module, leaf::kOnline)), health(topics.Module(module, leaf::kHealth)),
      ident(topics.Module(module, leaf::kIdent)), config(topics.Module(module, leaf::kConfig)),
      outputs(topics.Module(module, leaf::kOutputs)), error(topics.Module(module, leaf::kError)),
      drift(topics.Module(module, leaf::kDrift)),
      applyResult(topics.Module(module, leaf::kApplyResult)) {}

} // namespace bridge
