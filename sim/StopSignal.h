#pragma once
// A descriptor that becomes readable once Raise is called, so that a thread waiting in poll()
// can be told to stop. Raise may be called from any thread.

#include "platform/FileDescriptor.h"

namespace sim {

class StopSignal {
public:
    StopSignal();
    bool Valid() const { return read_.Valid() && write_.Valid(); }
    int Fd() const { return read_.Get(); }
    void Raise();

private:
    platform::FileDescriptor read_;
    platform::FileDescriptor write_;
};

} // namespace sim
