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
ReadOutcome ReadWholeFile(const std::string& path, std::string& bytes);

// Replaces the file at path (or creates it) with bytes. The new content goes to a temporary file
// in the same directory, is flushed to disk and renamed into place, so a failed or interrupted
// save leaves the old file whole; a symbolic link is followed, not replaced. Where the directory
// refuses a new file but the file itself is writable, the file is rewritten in place instead, its
// room reserved first. False when the bytes could not be stored.
bool ReplaceWholeFile(const std::string& path, std::string_view bytes);

} // namespace platform
