#pragma once
// Reading and replacing a small file as a whole.

#include <string>
#include <string_view>

namespace platform {

enum class ReadOutcome {
    Read,
    Missing, // no such file
    Failed,  // present but not a readable regular file
};

// Reads the regular file at path into bytes (cleared first). Never blocks on a FIFO or device.
// When it fails, error (if given) says why as an errno value: EISDIR for a directory, EINVAL for
// anything else that is not a regular file.
ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes, int* error = nullptr);

// The file a write to path lands in: the file a symbolic link at path leads to, else path.
std::string FileBehindLink(const std::string& path);

// Replaces the file at path (or creates it) with bytes. The new content goes to a temporary file
// in the same directory, is flushed to disk and renamed into place, so a failed or interrupted
// save leaves the old file whole; a symbolic link is followed, not replaced. Where the directory
// refuses a new file but the file itself is writable, the file is rewritten in place instead, its
// room reserved first. A file this process may not write is left alone, even where the directory
// would let a new file take its place; root, whom no mode stops, leaves alone a file without any
// write permission. False when the bytes could not be stored; error (if given) then says why as an
// errno value, as for ReadWholeFile.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes, int* error = nullptr);

} // namespace platform
