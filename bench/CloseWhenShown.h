#pragma once
// Ends a run of the tool as soon as its main window is on the screen: once the main window has
// been exposed (and so painted), writes "SHOWN <monotonic ns>" to standard output and closes the
// window through its own close path, so that the settings are saved and the program ends as it
// does when the user closes it. Installed as an event filter on the application.

#include <QObject>

class QEvent;

namespace bench {

class CloseWhenShown : public QObject {
public:
    // Installs a filter owned by the application on it.
    static void InstallOnApplication();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CloseWhenShown(QObject* application);
    void CloseIfShown();

    bool closed_ = false;
};

} // namespace bench
