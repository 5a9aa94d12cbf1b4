#pragma once
// A file that lines are appended to and pushed to the disk one by one (a journal, a recording),
// where a crash may have cut the last line off mid-way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Who may read a file made by Open besides its owner (on Linux its mode; Windows leaves it to
// the folder's rights).
enum class FileSharing {
    Group,    // the owner's group reads it (0640)
    Everyone, // everyone reads it (0644)
};

class AppendFile {
public:
    AppendFile();
    ~AppendFile();
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    // Opens path for appending (and reading, to see its last byte), creating it when missing;
    // closes what was open before. false with errno set when it cannot be opened.
    bool Open(const std::string& path, FileSharing sharing);
    bool IsOpen() const;
    void Close();

    // The file's length in bytes; false with errno set when it cannot be told.
    bool Size(std::uint64_t& size) const;
    // Whether the file ends inside a line: its last byte is no line end, so what was appended
    // last was torn. false for an empty file.
    bool EndsInsideLine() const;
    // All of bytes at the end of the file in one write, so that another program appending at the
    // same time cannot land inside them; going on after a short write. false with errno set.
    bool Append(std::string_view bytes);
    // What was appended is on the disk, not just in the system's cache. false with errno set.
    bool Sync();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

} // namespace platform
