#pragma once
// A modal window's operation that lets window messages run (a settings dialog's read or write)
// must not lose its window under it, nor have a second operation started inside it. As a modal
// form of the original windowing library does, a close asked for meanwhile (a button, Escape,
// the close box) is taken when the operation's handler returns, and clicks on the window's
// operation buttons are ignored until then; the buttons keep their look.

#include <functional>
#include <optional>

class QDialog;

namespace ui::common {

class HeldClose {
public:
    explicit HeldClose(QDialog& dialog);

    bool OperationRunning() const { return running_; }
    // Runs the handler unless an operation is running already, in which case nothing happens.
    // A close held while it ran is done when it returns.
    void RunOperation(const std::function<void()>& handler);
    // For the dialog's done(): true when the close must wait for the running operation.
    bool HoldDone(int result);

private:
    QDialog& dialog_;
    bool running_ = false;
    std::optional<int> heldResult_;
};

} // namespace ui::common
