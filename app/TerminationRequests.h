#pragma once
// Turns SIGTERM and SIGHUP into a Qt signal on the user-interface thread.

#include <QObject>

#include <cstdint>

class QSocketNotifier;

namespace app {

class TerminationRequests : public QObject {
    Q_OBJECT

public:
    // Catches the signals from now on (see platform::CatchTerminationSignals).
    explicit TerminationRequests(QObject* parent = nullptr);

    // False when the signals could not be caught; they then keep their default action.
    bool Active() const { return notifier_ != nullptr; }

signals:
    // The first SIGTERM or SIGHUP arrived.
    void Requested();

private:
    void Take();

    std::intptr_t readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
