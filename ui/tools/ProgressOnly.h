#pragma once
// The callbacks of a transfer that only reports its progress: no pause, no retry, no stop.

#include "config/ops/GroupTransfer.h"

#include <functional>
#include <utility>

namespace ui::tools {

inline config::ops::TransferCallbacks ProgressOnly(std::function<void(int percent)> progress) {
    config::ops::TransferCallbacks callbacks;
    callbacks.progress = std::move(progress);
    return callbacks;
}

} // namespace ui::tools
