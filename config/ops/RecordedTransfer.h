#pragma once
// A group write on record in the journal: the plan's settings by their profile names, the
// "interrupted" entry before the first transaction, the final entry with what reached the
// module after the last. The window keeps its pacing and progress and says what the outcome
// was; nothing is sent when the journal cannot be written.

#include "config/ops/GroupTransfer.h"
#include "journal/OnRecord.h"

#include <functional>
#include <string>
#include <vector>

namespace config::ops {

// The plan's settings whose last byte is among its first `steps` steps, each with its value in
// image after and in before (null when before is null: not read) before.
std::vector<journal::Change> PlanChanges(const model::TransferPlan& plan,
                                         const data::ConfigImage& image,
                                         const data::ConfigImage* before, std::size_t steps);

// Shows the outcome of a transfer and gives the failure's text for the journal (empty after
// success).
using TransferReport = std::function<std::string(const TransferResult& result)>;

struct RecordedTransfer {
    journal::Recorded journal;
    TransferResult transfer; // nothing when the journal refused the write
};

// WriteGroup between the journal's two entries; report runs after the transfer, before the
// final entry.
RecordedTransfer RecordedWriteGroup(journal::Write& write, const links::LinkTarget& target,
                                    const model::TransferPlan& plan, const data::ConfigImage& image,
                                    const TransferCallbacks& callbacks,
                                    const TransferReport& report,
                                    const data::ConfigImage* before = nullptr);

} // namespace config::ops
