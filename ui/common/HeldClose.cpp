/*
 * Postpones a dialog's close while a handler runs: HoldDone stores the result, and RunOperation
 * passes it to done() after the handler returns.
 */
#include "ui/common/HeldClose.h"

#include <QDialog>

namespace ui::common {

HeldClose::HeldClose(QDialog& dialog) : dialog_(dialog) {}

void HeldClose::RunOperation(const std::function<void()>& handler) {
    if (running_) {
        return;
    }
    running_ = true;
    handler();
    // Cleared before done(), which HoldDone would otherwise hold again.
    running_ = false;
    if (heldResult_) {
        const int result = *heldResult_;
        heldResult_.reset();
        dialog_.done(result);
    }
}

bool HeldClose::HoldDone(int result) {
    if (!running_) {
        return false;
    }
    heldResult_ = result;
    return true;
}

} // namespace ui::common
