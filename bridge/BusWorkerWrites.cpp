// The bus worker's writes to modules: commands carried out, each on record in the journal when
// one is known, and the desired profile applied (only with a journal).

#include "bridge/Apply.h"
#include "bridge/BusWorker.h"
#include "journal/Write.h"

namespace bridge {

journal::Entry BusWorker::JournalEntry(const ModuleState& module, std::string operation) const {
    journal::Entry entry;
    entry.program = "rt417-bridge";
    entry.operation = std::move(operation);
    entry.link = bus_.linkText;
    entry.address = module.config.address;
    entry.ident = module.lastIdent.value_or("");
    return entry;
}

void BusWorker::Execute(const QueuedCommand& queued) {
    ModuleState& module = modules_[queued.module];
    const Command& command = queued.command;
    if (command.kind == CommandKind::ApplyConfig) {
        Apply(module);
        return;
    }
    const std::string leafName = CommandLeaf(command.kind, command.bit);
    // One output is set by writing all eight: the others as the bridge knows them.
    uint8_t value = command.outputs;
    if (command.kind == CommandKind::SetOutput) {
        const uint8_t known = module.outputs ? module.outputs->value : 0;
        const auto mask = static_cast<uint8_t>(1u << command.bit);
        value =
            command.on ? static_cast<uint8_t>(known | mask) : static_cast<uint8_t>(known & ~mask);
    }
    const bool clear = command.kind == CommandKind::ClearStatus;
    std::vector<journal::Change> change;
    if (clear) {
        change.push_back({"status", nullptr, 0});
    } else {
        change.push_back({"outputs",
                          module.outputs ? nlohmann::json(module.outputs->value) : nlohmann::json(),
                          value});
    }
    journal::Write write(journalPath_, JournalEntry(module, clear ? "status clear" : "outputs"));
    std::string error;
    if (!journalPath_.empty() && !write.Begin(change, error)) {
        Log(LogLevel::Error, "journal " + journalPath_ + " cannot be written: " + error);
        Refuse(module.config.name, leafName,
               "the journal " + journalPath_ + " cannot be written (" + error +
                   "): nothing written");
        return;
    }
    const links::Result written = clear ? port_->ClearStatus(module.config.address)
                                        : port_->WriteOutputs(module.config.address, value);
    if (!journalPath_.empty() &&
        !write.Finish(written.Ok() ? journal::Outcome::Ok : journal::Outcome::Failed, change,
                      written.Ok() ? std::string() : DescribeResult(written.code), error)) {
        Log(LogLevel::Error, "journal " + journalPath_ + " cannot be written: " + error);
    }
    if (!written.Ok()) {
        Refuse(module.config.name, leafName, "the command failed: " + DescribeResult(written.code),
               written);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.commands;
    }
    if (!clear) {
        module.outputs = OutputsState{value, true};
        PublishOutputs(module);
    } else if (module.phase == Phase::Polling && module.items[kStatus].interval) {
        // Show the cleared register at once rather than at the next regular poll.
        module.items[kStatus].due = Clock::now();
    }
}

void BusWorker::Apply(ModuleState& module) {
    const std::string& profile = module.config.profile;
    const auto result = [&](const char* state, const std::vector<journal::Change>& changes,
                            const std::string& error) {
        publisher_.Publish(module.applyTopic,
                           ApplyPayload(state, profile, changes, error, WallClock::now()), false);
    };
    // A profile is written only where its every change can be put on record.
    if (journalPath_.empty()) {
        const std::string why = "no journal: set \"journal\" in the configuration or give the "
                                "service a state directory";
        result("refused", {}, why);
        Refuse(module.config.name, leaf::kApplyConfig, why);
        return;
    }
    data::ConfigImage image = data::DefaultImage();
    const links::Result read = port_->ReadConfiguration(module.config.address, image);
    if (!read.Ok()) {
        const std::string why = "the configuration could not be read: " + DescribeResult(read.code);
        result("failed", {}, why);
        Refuse(module.config.name, leaf::kApplyConfig, why, read);
        return;
    }
    const ApplyPlan plan = PlanApply(*module.config.desired, image);
    if (plan.settings.empty()) {
        result("in_sync", {}, "");
        PublishDrift(module, image, true, WallClock::now());
        return;
    }
    journal::Write write(journalPath_, JournalEntry(module, "config apply " + profile));
    std::string error;
    if (!write.Begin(plan.changes, error)) {
        const std::string why =
            "the journal " + journalPath_ + " cannot be written (" + error + "): nothing written";
        Log(LogLevel::Error, why);
        result("refused", plan.changes, why);
        Refuse(module.config.name, leaf::kApplyConfig, why);
        return;
    }
    result("writing", plan.changes, "");
    const SettingsWrite written =
        port_->WriteSettings(module.config.address, plan.target, plan.settings);
    const bool ok = written.Ok();
    const std::string why = ok ? std::string()
                            : !written.call.Ok()
                                ? "the write failed: " + DescribeResult(written.call.code)
                                : std::string("a byte read back differed");
    if (!write.Finish(ok ? journal::Outcome::Ok : journal::Outcome::Failed, plan.changes, why,
                      error)) {
        Log(LogLevel::Error, "journal " + journalPath_ + " cannot be written: " + error);
    }
    result(ok ? "ok" : "failed", plan.changes, why);
    if (ok) {
        Log(LogLevel::Info, ModuleName(module) + ": profile " + profile + " applied, " +
                                std::to_string(plan.settings.size()) + " settings written");
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.commands;
    } else {
        Refuse(module.config.name, leaf::kApplyConfig, why,
               !written.call.Ok() ? std::optional<links::Result>(written.call) : std::nullopt);
    }
    // What the module holds now, and its drift, read and published at once.
    module.republish = true;
    if (module.phase == Phase::Polling) {
        module.phase = Phase::Identify;
        module.identifyDue = Clock::now();
    }
}

} // namespace bridge
