/*
 * Carries out a transfer plan register by register, reading into a configuration image or writing
 * from one. Before each step but the first the stop callback is asked; after a failed transaction
 * the retry callback decides whether to repeat it; after a completed step come the step report,
 * the percentage and the plan's pause. The result tells how many steps were completed and why the
 * transfer ended.
 */
#include "config/GroupTransfer.h"

namespace config {
namespace {

void Progress(const TTransferCallbacks& callbacks, int percent) {
    if (callbacks.progress) {
        callbacks.progress(percent);
    }
}

// With three steps, BetweenTransactions pauses after k = 0 and 1, AlsoAfterLast after k = 2 too.
bool PausesAfterStep(const TTransferPlan& plan, std::size_t k) {
    switch (plan.pause) {
    case Pause::Never:
        return false;
    case Pause::BetweenTransactions:
        return k + 1 < plan.steps.size();
    case Pause::AlsoAfterLast:
        return true;
    }
    return false;
}

// The figure of a completed step, then the pause that follows it, if the plan has one there.
void StepDone(const TTransferPlan& plan, std::size_t k, const TTransferCallbacks& callbacks) {
    if (callbacks.stepDone) {
        callbacks.stepDone(k);
    }
    Progress(callbacks, plan.steps[k].percent);
    if (callbacks.pause && PausesAfterStep(plan, k)) {
        callbacks.pause();
    }
}

// Without a retry callback the first failure is final; code 0 never asks.
bool Retries(const TTransferCallbacks& callbacks, uint8_t code) {
    return code != 0 && callbacks.retry && callbacks.retry(code);
}

// The stop callback is not asked at k = 0, so a stop request cannot end a transfer before its
// first step was tried.
bool Stops(const TTransferCallbacks& callbacks, std::size_t k, TTransferResult& result) {
    result.stopped = k > 0 && callbacks.stop && callbacks.stop();
    return result.stopped;
}

} // namespace

TTransferResult ReadGroup(const TLinkTarget& target, const TTransferPlan& plan, TConfigImage& image,
                          const TTransferCallbacks& callbacks) {
    TTransferResult result;
    Progress(callbacks, 0);
    uint32_t collected = 0;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        if (Stops(callbacks, k, result)) {
            return result;
        }
        const TTransferStep& step = plan.steps[k];
        uint8_t value = 0;
        do {
            result.code = RegisterRead(target, step.Register(), value);
        } while (Retries(callbacks, result.code));
        if (result.code != 0) {
            return result;
        }
        if (step.byte == 0) {
            collected = 0;
        }
        // Registers come lowest byte first: 0x10 and then 0x27 collect to 0x2710, 10000.
        collected |= static_cast<uint32_t>(value) << (8 * step.byte);
        // The image changes only once the setting is complete, so a stop or failure between two
        // bytes leaves its former value there.
        if (step.IsLastByte()) {
            step.setting->set(image, collected);
        }
        // Counts completed steps, so after a failure it is also the index of the step that failed.
        result.step = k + 1;
        StepDone(plan, k, callbacks);
    }
    return result;
}

TTransferResult WriteGroup(const TLinkTarget& target, const TTransferPlan& plan, TConfigImage image,
                           const TTransferCallbacks& callbacks) {
    TTransferResult result;
    Progress(callbacks, 0);
    // A plan that never pauses must not pause between a write and its read-back either.
    const std::function<void()> betweenWriteAndRead =
        plan.pause == Pause::Never ? std::function<void()>() : callbacks.pause;
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        if (Stops(callbacks, k, result)) {
            return result;
        }
        const TTransferStep& step = plan.steps[k];
        const uint8_t value = step.setting->Byte(step.setting->get(image), step.byte);
        TRegisterWriteResult written;
        do {
            written =
                RegisterWrite(target, step.Register(), value, plan.readBack, betweenWriteAndRead);
        } while (Retries(callbacks, written.code));
        // Retries looks at the code alone, so a mismatch reported with code 0 is not tried again.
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

TTransferResult ReadConfiguration(const TLinkTarget& target, TConfigImage& image) {
    return ReadGroup(target, WholeConfigurationPlan(), image);
}

TTransferResult WriteSettings(const TLinkTarget& target, const TConfigImage& image,
                              const std::vector<const TSetting*>& settings,
                              const TTransferCallbacks& callbacks) {
    return WriteGroup(target, PlanFor(settings), image, callbacks);
}

} // namespace config
