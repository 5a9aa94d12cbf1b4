#pragma once
// What a Linux service asks of the system beyond files: systemd's notification socket, whether
// standard error is the journal's stream, and a file readable by its owner alone. Linux only.

#include <cstddef>
#include <string>

namespace platform {

// The longest socket path NOTIFY_SOCKET may name (a Unix socket's address room, less its end).
std::size_t LongestNotifySocketPath();

// Sends message as one datagram to the Unix socket at path ('@' first: an abstract one), as
// sd_notify does; false when it could not be sent whole.
bool SendToNotifySocket(const std::string& path, const std::string& message);

// Whether standard error is the stream the journal gave ("device:inode" of JOURNAL_STREAM).
bool StandardErrorIsStream(unsigned long long device, unsigned long long inode);

enum class PrivateFileRead {
    Read,
    Unopened,     // errno tells why
    NotRegular,   // a folder, a FIFO, a device
    OpenToOthers, // readable or writable by others than its owner and group
    Unread,       // errno tells why
};

// The first maxBytes of the file at path, when it is a regular file closed to others. The checks
// look at the file that is then read, so it cannot be swapped between them; a FIFO does not
// block the open.
PrivateFileRead ReadPrivateFile(const std::string& path, std::size_t maxBytes, std::string& bytes);

} // namespace platform
