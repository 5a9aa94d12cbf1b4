#pragma once
// Transfer plans: which registers a read or a write goes through, in which order, the progress
// figure shown after each step and where the operation pauses. One plan per settings dialog,
// one for the whole configuration, and plans made for a chosen list of settings.

#include "config/model/Settings.h"
#include "protocol/ModuleCommands.h"

#include <cstddef>
#include <vector>

namespace config::model {

// One register per step.
struct TransferStep {
    const Setting* setting;
    uint8_t byte; // which byte of the setting: 0 = bits 0-7, 1 = bits 8-15, 2 = bits 16-23
    int percent;  // the progress figure after the step

    uint8_t Register() const { return setting->Register(byte); }
    bool IsLastByte() const { return byte + 1 == setting->width; }
};

// Where an operation hands control to its pause callback (the dialogs let window messages run
// and sleep 1 ms there).
enum class Pause {
    Never,               // steps back to back
    BetweenTransactions, // between any two transactions of the operation
    AlsoAfterLast,       // as above, and after the last step before the final outcome
};

struct TransferPlan {
    std::vector<TransferStep> steps;
    Pause pause = Pause::Never;
    // What the read-back request of a write carries in D3 and D4.
    protocol::ReadBackRequest readBack = protocol::ReadBackRequest::Zero;
};

// Address, then baud index (registers 63, 62): 50 and 100 %, a pause between transactions.
const TransferPlan& AddressPlan();
// Registers 32, 33, 34 (initial outputs, input negation, output negation): 8, 41 and 75 %, a
// pause between transactions and after the last.
const TransferPlan& DigitalIoPlan();
// The frequency input's 26 registers in register order, 100 * k / 26 % after step k, back to
// back; a write's read-back request carries the value written.
const TransferPlan& FrequencyPlan();
// Every setting: the frequency input, the digital I/O, then address and baud (a new address or
// rate takes effect only at the module's next start), back to back, 100 * k / n %.
const TransferPlan& WholeConfigurationPlan();
// The given settings in the given order, back to back, 100 * k / n %.
TransferPlan PlanFor(const std::vector<const Setting*>& settings);

} // namespace config::model
