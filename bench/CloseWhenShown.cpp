/*
 * Watches the events of the whole application for an expose, then looks through the top-level
 * windows for a visible, exposed QMainWindow, reports the time and closes it. The closed_ flag
 * makes this happen once.
 */
#include "bench/CloseWhenShown.h"

#include "bench/Figure.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindow>

namespace bench {

void CloseWhenShown::InstallOnApplication() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        application->installEventFilter(new CloseWhenShown(application));
    }
}

CloseWhenShown::CloseWhenShown(QObject* application) : QObject(application) {}

bool CloseWhenShown::eventFilter(QObject*, QEvent* event) {
    // A window paints while it handles its expose event, so the check is queued behind it.
    if (!closed_ && event->type() == QEvent::Expose) {
        QMetaObject::invokeMethod(
            this, [this] { CloseIfShown(); }, Qt::QueuedConnection);
    }
    // False lets the event go on to its receiver; true would swallow it and the window would not
    // paint.
    return false;
}

void CloseWhenShown::CloseIfShown() {
    // Several expose events may each have queued a call before the first one closed the window.
    if (closed_) {
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* mainWindow = qobject_cast<QMainWindow*>(widget);
        if (mainWindow != nullptr && mainWindow->isVisible() && mainWindow->windowHandle() &&
            mainWindow->windowHandle()->isExposed()) {
            closed_ = true;
            PrintStep("SHOWN", MonotonicNanoseconds());
            mainWindow->close();
            return;
        }
    }
}

} // namespace bench
