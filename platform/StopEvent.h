#pragma once
// An event that stays raised once Raise is called, for a loop waiting in InputWait to be told to
// stop. Raise may be called from any thread, and on Linux from a signal handler.

#include "platform/Waitable.h"

#include <memory>
#include <string>

namespace platform {

class StopEvent {
public:
    StopEvent();
    ~StopEvent();
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    // False when the system refused what the event is made of; it can then never be raised.
    bool Valid() const;
    void Raise();
    // Whether Raise was called, without waiting.
    bool Raised() const;

    // For InputWait: readable once raised.
    Waitable WaitHandle() const;

private:
    friend bool RaiseOnStopRequests(StopEvent& event, std::string& error);

    struct State;
    std::unique_ptr<State> state_;
};

// From now on the requests to stop a console program raise event: SIGINT and SIGTERM on Linux;
// Ctrl+C, Ctrl+Break and the console window being closed on Windows. The last is the system's
// notice that the process ends shortly: the process is given the time Windows allows to finish
// (the state saved) before it returns from main. One event per process: a later call takes the
// requests over to its event. False with the reason when they could not be caught.
bool RaiseOnStopRequests(StopEvent& event, std::string& error);

} // namespace platform
