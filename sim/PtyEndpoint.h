#pragma once
// The simulator's serial side: a pseudo-terminal whose other end a serial driver opens as if it
// were the module's line.

#include "platform/FileDescriptor.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sim {

class PtyEndpoint {
public:
    PtyEndpoint() = default;
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;
    ~PtyEndpoint();

    // Opens a new pseudo-terminal in raw mode; with a link path, also makes that path a
    // symbolic link to it (an existing symbolic link there is replaced, anything else refused).
    bool Open(const std::string& linkPath, std::string& error);

    int Fd() const { return master_.Get(); }
    const std::string& Path() const { return path_; }

    // Bytes waiting from the driver's side, -1 when none.
    long Read(uint8_t* buffer, std::size_t capacity);
    void Write(const uint8_t* bytes, std::size_t size);

    // The baud rate the driver's side has set, when it is one of the module's rates.
    std::optional<uint32_t> LineBaud() const;

private:
    platform::FileDescriptor master_;
    // Held open so that the master does not see a hang-up each time the driver closes its end.
    platform::FileDescriptor slave_;
    std::string path_;
    std::string linkPath_;
};

} // namespace sim
