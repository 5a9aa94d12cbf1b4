#pragma once
// Opening a window through the main window's own menu command and driving it while its modal
// run lasts.

#include "app/Hlavni.h"
#include "tools/screenshots/EventWait.h"

#include <QAction>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace screenshots {

// How long a window may take to appear after its menu command.
constexpr std::chrono::seconds kWindowOpenLimit{5};
// How long the driving step may still take once the menu command has returned (it ends sooner
// unless the window never opened).
constexpr std::chrono::seconds kWindowRunLimit{60};

// Triggers the main window's menu command actionName. Once its window of class Form is shown,
// drive() works on it; then the window is closed in every case, so that the modal run ends.
// Returns an empty text when all went well, else what went wrong.
template <class Form>
QString RunModal(app::TForm1& mainWindow, const QString& actionName,
                 std::function<QString(Form&)> drive) {
    auto* action = mainWindow.findChild<QAction*>(actionName);
    if (action == nullptr) {
        return QStringLiteral("the main window has no menu command %1").arg(actionName);
    }
    struct Run {
        std::function<QString(Form&)> drive;
        QString outcome;
        bool finished = false;
    };
    // Shared with the step below, which outlives this call should the window never end.
    auto run = std::make_shared<Run>();
    run->drive = std::move(drive);
    QTimer::singleShot(0, &mainWindow, [run, &mainWindow, actionName] {
        QPointer<Form> form;
        const bool shown = WaitUntil(
            [&] {
                form = mainWindow.findChild<Form*>();
                return form && form->isVisible();
            },
            kWindowOpenLimit);
        if (!shown) {
            run->outcome = QStringLiteral("%1 opened no window").arg(actionName);
        } else {
            run->outcome = run->drive(*form);
            if (form) {
                form->close();
            }
        }
        run->finished = true;
    });
    // Runs the window modally; returns when it has closed (at once if it never opened).
    action->trigger();
    if (!WaitUntil([&] { return run->finished; }, kWindowRunLimit)) {
        return QStringLiteral("%1: the window did not finish in time").arg(actionName);
    }
    return run->outcome;
}

} // namespace screenshots
