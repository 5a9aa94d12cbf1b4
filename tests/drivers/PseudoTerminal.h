#pragma once
// A pseudo-terminal pair: the driver opens the slave by its path, the test plays the module on
// the master.

#include "platform/FileDescriptor.h"
#include "protocol/Frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace drivertest {

class PseudoTerminal {
public:
    PseudoTerminal();

    const std::string& SlavePath() const { return slavePath_; }

    // Reads one request frame (12 bytes) within waitMs; false when none came.
    bool ReadRequest(protocol::RequestBytes& request, int waitMs);

    void Write(const std::vector<uint8_t>& bytes);

    // Waits until at least count bytes wait unread on the slave side; false after waitMs.
    bool WaitForSlaveInput(int count, int waitMs);

    // True while some opener holds the line for itself alone (TIOCEXCL).
    bool Exclusive() const;

    // Hangs up the master, as when a USB converter is unplugged.
    void CloseMaster() { master_.Reset(); }

private:
    platform::FileDescriptor master_;
    platform::FileDescriptor slave_; // kept open so the line stays until the master hangs up
    std::string slavePath_;
};

} // namespace drivertest
