/*
 * Wraps a group transfer in the journal's two entries. PlanChanges turns plan steps into named
 * changes and serves twice: over the whole plan for the entry made beforehand, and over the steps
 * that were completed for the final one.
 */
#include "config/ops/RecordedTransfer.h"

#include "journal/SettingValue.h"

namespace config::ops {

std::vector<journal::Change> PlanChanges(const model::TransferPlan& plan,
                                         const data::ConfigImage& image,
                                         const data::ConfigImage* before, std::size_t steps) {
    std::vector<journal::Change> changes;
    // A setting of several bytes counts only once its last byte is within the limit. With its
    // bytes at steps 0 and 1, a limit of 1 leaves it out and a limit of 2 lists it.
    for (std::size_t k = 0; k < steps && k < plan.steps.size(); ++k) {
        const model::TransferStep& step = plan.steps[k];
        if (!step.IsLastByte()) {
            continue;
        }
        const model::Setting& setting = *step.setting;
        changes.push_back({setting.name,
                           before == nullptr ? nlohmann::json()
                                             : journal::SettingValue(setting, setting.get(*before)),
                           journal::SettingValue(setting, setting.get(image))});
    }
    return changes;
}

RecordedTransfer RecordedWriteGroup(journal::Write& write, const links::LinkTarget& target,
                                    const model::TransferPlan& plan, const data::ConfigImage& image,
                                    const TransferCallbacks& callbacks,
                                    const TransferReport& report, const data::ConfigImage* before) {
    RecordedTransfer recorded;
    recorded.journal =
        journal::RunOnRecord(write, PlanChanges(plan, image, before, plan.steps.size()), [&] {
            // The result is stored in recorded, outside the callback, because the journal's own
            // result does not carry it; if the callback is not run, transfer keeps its initial
            // state.
            recorded.transfer = WriteGroup(target, plan, image, callbacks);
            const TransferResult& result = recorded.transfer;
            journal::Sent sent;
            // Ok is asked first, so stopped only tells a halted transfer from a failed one.
            sent.outcome = result.Ok()      ? journal::Outcome::Ok
                           : result.stopped ? journal::Outcome::Interrupted
                                            : journal::Outcome::Failed;
            sent.done = PlanChanges(plan, image, before, result.step);
            sent.detail = report(result);
            return sent;
        });
    return recorded;
}

} // namespace config::ops
