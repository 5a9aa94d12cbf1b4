/*
 * Runs a transfer plan step by step, one register per step, between a module and a configuration
 * image. Both directions share the same frame: ask whether to stop, do the transaction with any
 * repeats the caller grants, record the outcome, then report the step and pause. Reading gathers a
 * setting's bytes across steps before storing it, while writing takes each byte from its own copy
 * of the image. The thin wrappers at the end only choose the plan.
 */
#include "config/ops/GroupTransfer.h"

namespace config::ops {
namespace {

void Progress(const TransferCallbacks& callbacks, int percent) {
    if (callbacks.progress) {
        callbacks.progress(percent);
    }
}

bool PausesAfterStep(const model::TransferPlan& plan, std::size_t k) {
    switch (plan.pause) {
    case model::Pause::Never:
        return false;
    case model::Pause::BetweenTransactions:
        // With three steps this pauses after steps 0 and 1 but not after step 2.
        return k + 1 < plan.steps.size();
    case model::Pause::AlsoAfterLast:
        return true;
    }
    return false;
}

// The figure of a completed step, then the pause that follows it, if the plan has one there.
void StepDone(const model::TransferPlan& plan, std::size_t k, const TransferCallbacks& callbacks) {
    if (callbacks.stepDone) {
        callbacks.stepDone(k);
    }
    // Progress is reported before the pause, so a pause that lets a window process its messages
    // can already show the new figure.
    Progress(callbacks, plan.steps[k].percent);
    if (callbacks.pause && PausesAfterStep(plan, k)) {
        callbacks.pause();
    }
}

// Without a retry callback a failure is final. There is no limit here on the repeats, so the
// callback itself must count and at some point return false.
bool Retries(const TransferCallbacks& callbacks, uint32_t code) {
    return code != 0 && callbacks.retry && callbacks.retry(code);
}

bool Stops(const TransferCallbacks& callbacks, std::size_t k, TransferResult& result) {
    // For step 0 the callback is not even called, so a plan with steps makes at least one
    // transaction.
    result.stopped = k > 0 && callbacks.stop && callbacks.stop();
    return result.stopped;
}

} // namespace

TransferResult ReadGroup(const links::LinkTarget& target, const model::TransferPlan& plan,
                         data::ConfigImage& image, const TransferCallbacks& callbacks) {
    TransferResult result;
    Progress(callbacks, 0);
    uint32_t collected = 0;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        if (Stops(callbacks, k, result)) {
            return result;
        }
        const model::TransferStep& step = plan.steps[k];
        uint8_t value = 0;
        do {
            result.code = links::RegisterRead(target, step.Register(), value);
        } while (Retries(callbacks, result.code));
        if (result.code != 0) {
            return result;
        }
        // Byte 0 starts a new setting, so bits of the previous one cannot leak in. This relies on
        // the plan listing a setting's bytes together, beginning with byte 0.
        if (step.byte == 0) {
            collected = 0;
        }
        // Low byte first: 0x34 as byte 0 and 0x12 as byte 1 collect to 0x1234.
        collected |= static_cast<uint32_t>(value) << (8 * step.byte);
        if (step.IsLastByte()) {
            step.setting->set(image, collected);
        }
        // Advanced only after success, so on an early return it still holds the index of the step
        // that was not completed.
        result.step = k + 1;
        StepDone(plan, k, callbacks);
    }
    return result;
}

TransferResult WriteGroup(const links::LinkTarget& target, const model::TransferPlan& plan,
                          data::ConfigImage image, const TransferCallbacks& callbacks) {
    TransferResult result;
    Progress(callbacks, 0);
    // A plan that never pauses also gets no pause between a write and its read-back, even when the
    // caller supplied one.
    const std::function<void()> betweenWriteAndRead =
        plan.pause == model::Pause::Never ? std::function<void()>() : callbacks.pause;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        if (Stops(callbacks, k, result)) {
            return result;
        }
        const model::TransferStep& step = plan.steps[k];
        const uint8_t value = step.setting->Byte(step.setting->get(image), step.byte);
        links::RegisterWriteResult written;
        do {
            written = links::RegisterWrite(target, step.Register(), value, plan.readBack,
                                           betweenWriteAndRead);
        } while (Retries(callbacks, written.code));
        result.code = written.code;
        result.mismatch = written.mismatch;
        if (!written.Ok()) {
            return result;
        }
        result.step = k + 1;
        StepDone(plan, k, callbacks);
    }
    return result;
}

TransferResult ReadConfiguration(const links::LinkTarget& target, data::ConfigImage& image) {
    // No callbacks are passed, so nothing is repeated and the first failed register ends the read.
    return ReadGroup(target, model::WholeConfigurationPlan(), image);
}

TransferResult WriteSettings(const links::LinkTarget& target, const data::ConfigImage& image,
                             const std::vector<const model::Setting*>& settings,
                             const TransferCallbacks& callbacks) {
    return WriteGroup(target, model::PlanFor(settings), image, callbacks);
}

} // namespace config::ops
