// Preloaded into an installed, unmodified rt417 to drive it the way a user would, with no
// display: optionally open the connection dialog and press "Inicializace připojení", then close
// the main window, which saves the settings. Prints what the windows show. For try-package only.
//
// RT417_TRY_CONNECT=1 connects before closing; otherwise the tool is closed right away.

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kStepMs = 200;

QMainWindow* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

void Print(const char* what, const QString& text) {
    std::printf("%s: [%s]\n", what, text.toUtf8().constData());
    std::fflush(stdout);
}

// Runs inside the connection dialog's modal loop.
void PressInitialise() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    auto* button = dialog != nullptr ? dialog->findChild<QPushButton*>("Button1") : nullptr;
    if (button == nullptr) {
        std::puts("no connection dialog");
        QCoreApplication::exit(2);
        return;
    }
    button->click();
    if (const auto* status = dialog->findChild<QLabel*>("Panel1")) {
        Print("dialog status", status->text());
    }
    dialog->close();
}

void Drive() {
    QMainWindow* window = MainWindow();
    if (window == nullptr) {
        QTimer::singleShot(kStepMs, Drive);
        return;
    }
    if (std::getenv("RT417_TRY_CONNECT") != nullptr) {
        auto* open = window->findChild<QAction*>("Pipojen1");
        if (open == nullptr) {
            std::puts("no connection menu item");
            QCoreApplication::exit(2);
            return;
        }
        QTimer::singleShot(kStepMs, PressInitialise);
        open->trigger(); // returns when the dialog has closed
        for (int panel = 0; panel < 3; ++panel) {
            if (const auto* label =
                    window->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel))) {
                Print("main window panel", label->text());
            }
        }
    }
    window->close();
}

void Start() {
    QTimer::singleShot(kStepMs, Drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
