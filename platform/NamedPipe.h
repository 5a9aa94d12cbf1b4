#pragma once
// A named pipe (FIFO) read without blocking, that a script writes lines into. Linux only: on
// Windows Open refuses.

#include "platform/Waitable.h"

#include <memory>
#include <string>

namespace platform {

class NamedPipe {
public:
    // Whether this system has named pipes of this kind.
    static bool Supported();

    NamedPipe();
    ~NamedPipe();
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;

    // Makes the pipe when missing and opens it for reading and writing, so that a writer closing
    // it never ends the stream. False with the reason when path is something other than a named
    // pipe or cannot be made.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const;

    // Appends the bytes waiting, without blocking.
    void ReadAvailable(std::string& into);

    // For InputWait: readable when bytes are waiting.
    Waitable WaitHandle() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
