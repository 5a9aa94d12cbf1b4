/*
 * Watches the read end of the signal pipe from the Qt event loop and emits Requested when a signal
 * is taken from it.
 */
#include "app/TerminationRequests.h"

#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

namespace app {

TerminationRequests::TerminationRequests(QObject* parent)
    : QObject(parent), readEnd_(platform::CatchTerminationSignals()) {
    // The notifier stays null, which is what Active() reports.
    if (readEnd_ < 0) {
        return;
    }
    notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationRequests::Take);
}

void TerminationRequests::Take() {
    if (platform::TakeTerminationSignal(readEnd_) != 0) {
        emit Requested();
    }
}

} // namespace app
