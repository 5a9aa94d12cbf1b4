// The bus worker's writes to modules: commands carried out and the desired profile applied, each
// through the configuration core's write operation, which checks it and puts it on record; the
// worker only presents the result on the module's topics.

#include "bridge/Apply.h"
#include "bridge/BusWorker.h"
#include "config/model/HeldValues.h"
#include "config/ops/RecordedWrites.h"

namespace bridge {

namespace {

// The writes of the core reaching one module of the bus through its port; the last failed call
// kept whole, its text taken while the link was open.
class PortWrites : public config::ops::ModuleWrites {
public:
    PortWrites(BusPort& port, uint8_t address) : port_(port), address_(address) {}

    config::ops::TransferResult
    WriteGroup(const config::model::TransferPlan& plan, const data::ConfigImage& image,
               const config::ops::TransferCallbacks& callbacks) override {
        if (callbacks.progress) {
            callbacks.progress(0);
        }
        std::vector<const config::model::Setting*> settings;
        for (const config::model::TransferStep& step : plan.steps) {
            if (step.IsLastByte()) {
                settings.push_back(step.setting);
            }
        }
        const SettingsWrite written = port_.WriteSettings(address_, image, settings);
        failure_ = written.call;
        config::ops::TransferResult result;
        result.code = written.call.code;
        result.mismatch = written.mismatch;
        // The steps of the settings that reached the module.
        std::size_t settingsDone = 0;
        while (result.step < plan.steps.size() && settingsDone < written.written) {
            settingsDone += plan.steps[result.step].IsLastByte() ? 1 : 0;
            ++result.step;
        }
        return result;
    }
    uint32_t WriteOutputs(uint8_t outputs) override {
        failure_ = port_.WriteOutputs(address_, outputs);
        return failure_.code;
    }
    uint32_t ClearStatus() override {
        failure_ = port_.ClearStatus(address_);
        return failure_.code;
    }

    const links::Result& Failure() const { return failure_; }

private:
    BusPort& port_;
    uint8_t address_;
    links::Result failure_;
};

// What a write that failed or stopped tells: the call's words, or the byte read back.
std::string Why(const config::ops::TransferResult& result) {
    if (result.code != 0) {
        return "the write failed: " + DescribeResult(result.code);
    }
    return result.mismatch ? std::string("a byte read back differed") : std::string();
}

std::string JournalRefusal(const std::string& path, const std::string& error) {
    return "the journal " + path + " cannot be written (" + error + "): nothing written";
}

} // namespace

journal::Write BusWorker::JournalWrite(const ModuleState& module, std::string operation) const {
    return journal::Write(journalPath_,
                          config::ops::EntryFor(bus_.linkText, module.config.address,
                                                module.lastIdent.value_or(""), "rt417-bridge",
                                                std::move(operation)));
}

void BusWorker::Execute(const QueuedCommand& queued) {
    ModuleState& module = modules_[queued.module];
    const Command& command = queued.command;
    if (command.kind == CommandKind::ApplyConfig) {
        Apply(module);
        return;
    }
    const std::string leafName = CommandLeaf(command.kind, command.bit);
    const bool clear = command.kind == CommandKind::ClearStatus;
    journal::Write write =
        JournalWrite(module, clear ? journal::kOperationStatusClear : journal::kOperationOutputs);
    // Without a journal (none configured, no state directory) outputs and clears go unrecorded,
    // as the log said at start.
    journal::Write* onRecord = journalPath_.empty() ? nullptr : &write;
    PortWrites port(*port_, module.config.address);
    const auto describe = [](uint32_t code) { return DescribeResult(code); };
    const std::optional<uint8_t> known =
        module.outputs ? std::optional<uint8_t>(module.outputs->value) : std::nullopt;
    config::ops::OneWrite written;
    if (clear) {
        written = config::ops::ClearStatusOnRecord(port, onRecord, describe);
    } else if (command.kind == CommandKind::SetOutput) {
        written = config::ops::SetOutputOnRecord(port, onRecord, known, command.bit, command.on,
                                                 describe);
    } else {
        written =
            config::ops::WriteOutputsOnRecord(port, onRecord, known, command.outputs, describe);
    }
    if (!written.refused.empty()) {
        Refuse(module.config.name, leafName, written.refused);
        return;
    }
    if (!written.journal.begun) {
        Log(LogLevel::Error,
            "journal " + journalPath_ + " cannot be written: " + written.journal.error);
        Refuse(module.config.name, leafName, JournalRefusal(journalPath_, written.journal.error));
        return;
    }
    if (onRecord != nullptr && !written.journal.finished) {
        Log(LogLevel::Error,
            "journal " + journalPath_ + " cannot be written: " + written.journal.error);
    }
    if (written.code != 0) {
        Report(module.config.name, leafName, "the command failed: " + DescribeResult(written.code),
               port.Failure());
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.commands;
    }
    if (!clear) {
        module.outputs = OutputsState{written.outputs, true};
        PublishOutputs(module);
    } else if (module.phase == Phase::Polling && module.items[kStatus].interval) {
        // Show the cleared register at once rather than at the next regular poll.
        module.items[kStatus].due = Clock::now();
    }
}

void BusWorker::Apply(ModuleState& module) {
    const std::string& profile = module.config.profile;
    const auto result = [&](const char* state, const std::vector<journal::Change>& changes,
                            const std::string& error,
                            const std::vector<journal::Change>& notWritten = {}) {
        publisher_.Publish(
            module.topics.applyResult,
            ApplyPayload(state, profile, changes, error, WallClock::now(), notWritten), false);
    };
    // A profile is written only where its every change can be put on record.
    if (journalPath_.empty()) {
        Refuse(module.config.name, leaf::kApplyConfig,
               "no journal: set \"journal\" in the configuration or give the service a state "
               "directory");
        return;
    }
    data::ConfigImage image = data::DefaultImage();
    const links::Result read = port_->ReadConfiguration(module.config.address, image);
    if (!read.Ok()) {
        const std::string why = "the configuration could not be read: " + DescribeResult(read.code);
        result("failed", {}, why);
        Report(module.config.name, leaf::kApplyConfig, why, read);
        return;
    }
    const ApplyPlan plan = PlanApply(*module.config.desired, image);
    if (plan.settings.empty()) {
        result("in_sync", {}, "");
        PublishDrift(module, image, true, WallClock::now());
        return;
    }
    journal::Write write = JournalWrite(module, "config apply " + profile);
    PortWrites port(*port_, module.config.address);
    bool begun = false;
    config::ops::TransferCallbacks callbacks;
    // "writing" once the journal holds the "interrupted" line, before the first byte goes out.
    callbacks.progress = [&](int percent) {
        if (percent == 0 && !begun) {
            begun = true;
            result("writing", plan.changes, "");
        }
    };
    const config::ops::SettingsWritten written = config::ops::WriteSettingsOnRecord(
        port, &write, config::model::PlanFor(plan.settings), plan.target, &image, callbacks,
        [](const config::ops::TransferResult& transfer) { return Why(transfer); });
    if (!written.refused.empty()) {
        // Refused when the profile was read; a profile changed since then is still checked here.
        Refuse(module.config.name, leaf::kApplyConfig,
               "the profile " + profile + " holds values a write refuses: " +
                   WriteRefusalText(*module.config.desired, written.refused));
        return;
    }
    if (!written.journal.begun) {
        const std::string why = JournalRefusal(journalPath_, written.journal.error);
        Log(LogLevel::Error, why);
        Refuse(module.config.name, leaf::kApplyConfig, why);
        return;
    }
    if (!written.journal.finished) {
        Log(LogLevel::Error,
            "journal " + journalPath_ + " cannot be written: " + written.journal.error);
    }
    const bool ok = written.Ok();
    const std::string why = Why(written.transfer);
    // Only what reached the module is reported as written; the rest is named apart.
    result(ok ? "ok" : "failed", written.written, why, written.notWritten);
    if (ok) {
        Log(LogLevel::Info, ModuleName(module) + ": profile " + profile + " applied, " +
                                std::to_string(written.written.size()) + " settings written");
        std::lock_guard<std::mutex> lock(mutex_);
        ++counters_.commands;
    } else {
        Report(module.config.name, leaf::kApplyConfig, why,
               written.transfer.code != 0 ? std::optional<links::Result>(port.Failure())
                                          : std::nullopt);
    }
    // What the module holds now, and its drift, read and published at once.
    module.republish = true;
    if (module.phase == Phase::Polling) {
        module.phase = Phase::Identify;
        module.identifyDue = Clock::now();
    }
}

} // namespace bridge
