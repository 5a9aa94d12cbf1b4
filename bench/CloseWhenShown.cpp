#include "bench/CloseWhenShown.h"

#include "bench/Figure.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QWindow>

#include <cstdio>

void CloseWhenShown::InstallOnApplication() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application != nullptr) {
        application->installEventFilter(new CloseWhenShown(application));
    }
}

CloseWhenShown::CloseWhenShown(QObject* application) : QObject(application) {}

bool CloseWhenShown::eventFilter(QObject*, QEvent* event) {
    // The window paints while it handles its expose event; the look comes after that.
    if (!closed_ && event->type() == QEvent::Expose) {
        QMetaObject::invokeMethod(
            this, [this] { CloseIfShown(); }, Qt::QueuedConnection);
    }
    return false;
}

void CloseWhenShown::CloseIfShown() {
    if (closed_) {
        return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* mainWindow = qobject_cast<QMainWindow*>(widget);
        if (mainWindow != nullptr && mainWindow->isVisible() && mainWindow->windowHandle() &&
            mainWindow->windowHandle()->isExposed()) {
            closed_ = true;
            std::printf("SHOWN %lld\n", static_cast<long long>(MonotonicNanoseconds()));
            std::fflush(stdout);
            mainWindow->close();
            return;
        }
    }
}
