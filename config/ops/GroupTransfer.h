#pragma once
// Reading and writing a group of settings along a transfer plan: every register read, every
// write confirmed by a read-back. Pacing and progress are the caller's callbacks, so a window
// can let its messages run and show its figures while the sequence stays free of the window.

#include "config/model/TransferPlan.h"
#include "links/LinkTarget.h"
#include "links/RegisterAccess.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace config::ops {

struct TransferResult {
    uint32_t code = 0;     // the failed transaction's result code, whole; 0 when none failed
    bool mismatch = false; // a byte read back differed from the one written (code is then 0)
    bool stopped = false;  // the caller's stop callback ended the sequence between two steps
    // Steps completed. All of the plan's on success; otherwise the failed step is
    // plan.steps[step].
    std::size_t step = 0;

    bool Ok() const { return code == 0 && !mismatch && !stopped; }
};

struct TransferCallbacks {
    // The figure before the first transaction (0) and after every completed step.
    std::function<void(int percent)> progress;
    // Called where the plan pauses; nothing happens there when empty.
    std::function<void()> pause;
    // Asked after a step's transaction failed with a result code (a mismatch is never
    // repeated): true sends the step again. A step is safe to repeat: a read changes nothing,
    // a write is followed by its read-back.
    std::function<bool(uint32_t code)> retry = nullptr;
    // Asked before every step but the first: true ends the sequence there, the steps before
    // it complete.
    std::function<bool()> stop = nullptr;
    // After every completed step, with its index in the plan.
    std::function<void(std::size_t step)> stepDone = nullptr;
};

// Reads the plan's registers into image in order, stopping at the first failure. A setting is
// stored as soon as its last byte has arrived, so after a failure the settings completed before
// it are new and the one being collected keeps its old value.
TransferResult ReadGroup(const links::LinkTarget& target, const model::TransferPlan& plan,
                         data::ConfigImage& image, const TransferCallbacks& callbacks = {});

// Writes the plan's registers from image (a copy: callbacks may change the caller's image), each
// followed by its read-back, stopping at the first failure or mismatch.
TransferResult WriteGroup(const links::LinkTarget& target, const model::TransferPlan& plan,
                          data::ConfigImage image, const TransferCallbacks& callbacks = {});

// Every setting from the module into image, back to back (WholeConfigurationPlan).
TransferResult ReadConfiguration(const links::LinkTarget& target, data::ConfigImage& image);

// Only the given settings of image to the module, in the given order, back to back, each byte
// confirmed by a plain register read.
TransferResult WriteSettings(const links::LinkTarget& target, const data::ConfigImage& image,
                             const std::vector<const model::Setting*>& settings,
                             const TransferCallbacks& callbacks = {});

} // namespace config::ops
