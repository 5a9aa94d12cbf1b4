/*
 * Carries out module writes so that the journal and the caller get the same account of them.
 * Settings go through a value check, a list of planned changes and a group write; outputs and
 * status clearing share OneTransaction. Both paths hand RunOnRecord a callback that does the
 * sending and fills the caller's result by reference, so that result stays untouched when the
 * journal refuses. LinkWrites is the port that sends over a link target.
 */
#include "config/ops/RecordedWrites.h"

#include "config/model/HeldValues.h"
#include "config/model/SettingJson.h"
#include "links/ModuleTransaction.h"

namespace config::ops {

namespace {

journal::Outcome OutcomeOf(const TransferResult& result) {
    return result.Ok()      ? journal::Outcome::Ok
           : result.stopped ? journal::Outcome::Interrupted
                            : journal::Outcome::Failed;
}

std::vector<std::string> Names(const std::vector<journal::Change>& changes) {
    std::vector<std::string> names;
    for (const journal::Change& change : changes) {
        names.push_back(change.name);
    }
    return names;
}

// The change is copied into the planned list because the callback needs it again: whole when the
// code is 0, by name alone otherwise. The report is asked only after a failure, and may be empty.
OneWrite OneTransaction(journal::Write* write, journal::Change change,
                        const std::function<uint32_t()>& send, const CodeReport& report) {
    OneWrite done;
    done.journal = RunOnRecord(write, {change}, [&] {
        done.code = send();
        Sent sent;
        sent.outcome = done.code == 0 ? journal::Outcome::Ok : journal::Outcome::Failed;
        sent.detail = done.code == 0 || !report ? std::string() : report(done.code);
        if (done.code == 0) {
            sent.done = {change};
        } else {
            sent.notWritten = {change.name};
        }
        return sent;
    });
    return done;
}

} // namespace

LinkWrites::LinkWrites(links::LinkTarget target, std::function<bool(uint32_t)> retry)
    : target_(target), retry_(std::move(retry)) {}

TransferResult LinkWrites::WriteGroup(const model::TransferPlan& plan,
                                      const data::ConfigImage& image,
                                      const TransferCallbacks& callbacks) {
    // The qualified name reaches the free function; a plain WriteGroup would find this member
    // instead.
    return config::ops::WriteGroup(target_, plan, image, callbacks);
}

uint32_t LinkWrites::Exchange(uint8_t command, uint8_t index, uint8_t value) {
    uint32_t code = 0;
    // The data bytes are built anew on each pass, so a repeat sends value whatever the failed
    // exchange left in them. Without retry_ there is one attempt; with it, only its answer or a
    // success ends the loop.
    do {
        links::DataBytes d{0, value, 0, 0, 0};
        code = links::Exchange(target_, command, index, d);
    } while (code != 0 && retry_ && retry_(code));
    return code;
}

uint32_t LinkWrites::WriteOutputs(uint8_t outputs) {
    return Exchange(protocol::kCmdWriteLive, protocol::kLiveDigitalIo, outputs);
}

uint32_t LinkWrites::ClearStatus() {
    return Exchange(protocol::kCmdClearStatus, 0, 0);
}

SettingsWritten
WriteSettingsOnRecord(ModuleWrites& module, journal::Write* write, const model::TransferPlan& plan,
                      const data::ConfigImage& image, const data::ConfigImage* before,
                      const TransferCallbacks& callbacks, const TransferReport& report) {
    SettingsWritten written;
    std::vector<const model::Setting*> settings;
    for (const model::TransferStep& step : plan.steps) {
        if (step.IsLastByte()) {
            settings.push_back(step.setting);
        }
    }
    // The check covers the plan's settings whether or not their values changed, and comes before
    // the journal, so a refusal leaves no entry.
    written.refused = model::RefusedForWriting(model::ProfileValuesOf(image), settings);
    if (!written.refused.empty()) {
        return written;
    }
    // Each planned setting with the index of its last step, so that a stop or a failure tells
    // which of them reached the module.
    std::vector<std::size_t> lastSteps;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        const model::TransferStep& step = plan.steps[k];
        if (!step.IsLastByte()) {
            continue;
        }
        const model::Setting& setting = *step.setting;
        const uint32_t after = setting.get(image);
        // An unchanged setting is left out of the journal's lists only; the plan goes to the
        // module whole, so its registers are still written.
        if (before != nullptr && setting.Same(setting.get(*before), after)) {
            continue;
        }
        written.planned.push_back({setting.name,
                                   before == nullptr
                                       ? nlohmann::json()
                                       : model::SettingValueAsJson(setting, setting.get(*before)),
                                   model::SettingValueAsJson(setting, after)});
        // lastSteps runs parallel to planned: both grow together, and the loop after the transfer
        // relies on equal indexes.
        lastSteps.push_back(k);
    }
    written.journal = RunOnRecord(write, written.planned, [&] {
        written.transfer = module.WriteGroup(plan, image, callbacks);
        // With last steps 1 and 3 and a transfer that ended at step 3, the first setting counts as
        // written (1 < 3) and the second does not (3 < 3 fails).
        for (std::size_t i = 0; i < written.planned.size(); ++i) {
            (lastSteps[i] < written.transfer.step ? written.written : written.notWritten)
                .push_back(written.planned[i]);
        }
        Sent sent;
        sent.outcome = OutcomeOf(written.transfer);
        sent.done = written.written;
        sent.notWritten = Names(written.notWritten);
        // The report also shows a success (the windows' status); only a failure is a detail.
        const std::string shown = report ? report(written.transfer) : std::string();
        if (sent.outcome != journal::Outcome::Ok) {
            sent.detail = shown;
        }
        return sent;
    });
    return written;
}

std::string ChangeNames(const std::vector<journal::Change>& changes) {
    std::string names;
    for (const journal::Change& change : changes) {
        names += (names.empty() ? "" : ", ") + change.name;
    }
    return names.empty() ? "žádná" : names;
}

OneWrite WriteOutputsOnRecord(ModuleWrites& module, journal::Write* write,
                              std::optional<uint8_t> before, uint8_t outputs,
                              const CodeReport& report) {
    OneWrite done = OneTransaction(
        write,
        {journal::kOperationOutputs, before ? nlohmann::json(*before) : nlohmann::json(), outputs},
        [&] { return module.WriteOutputs(outputs); }, report);
    // Filled in even when the journal refused the write; Sent() tells whether the byte went out.
    done.outputs = outputs;
    return done;
}

OneWrite SetOutputOnRecord(ModuleWrites& module, journal::Write* write,
                           std::optional<uint8_t> known, unsigned bit, bool on,
                           const CodeReport& report) {
    // Returning here leaves begun false and makes no journal entry.
    if (!known) {
        OneWrite refused;
        refused.refused = "the outputs are not known yet (the module has not been identified): "
                          "a switch of one output would set the others blindly";
        return refused;
    }
    // bit is expected to be 0 to 7. With known 0x05, switching bit 1 on gives 0x07 and switching
    // bit 0 off gives 0x04; the other bits are sent as they were.
    const auto mask = static_cast<uint8_t>(1u << bit);
    const uint8_t outputs =
        on ? static_cast<uint8_t>(*known | mask) : static_cast<uint8_t>(*known & ~mask);
    return WriteOutputsOnRecord(module, write, known, outputs, report);
}

OneWrite ClearStatusOnRecord(ModuleWrites& module, journal::Write* write,
                             const CodeReport& report) {
    return OneTransaction(
        write, {"status", nullptr, 0}, [&] { return module.ClearStatus(); }, report);
}

} // namespace config::ops
