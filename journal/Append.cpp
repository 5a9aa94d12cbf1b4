#include "journal/Append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace journal {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

std::string Reason(const char* step) {
    return std::string(step) + ": " + std::strerror(errno);
}

// Creates every missing folder of the path's parent.
bool MakeParents(const std::string& path, std::string& error) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Reason(("mkdir " + folder).c_str());
            return false;
        }
    }
    return true;
}

// Whether the file ends in the middle of a line (a torn last entry).
bool EndsTorn(int fd) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || status.st_size == 0) {
        return false;
    }
    char last = '\n';
    return pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n';
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool Append(const std::string& path, const Entry& entry, std::string& error) {
    if (path.empty()) {
        error = "no journal path";
        return false;
    }
    if (!MakeParents(path, error)) {
        return false;
    }
    const Descriptor fd(open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0640));
    if (fd.Get() < 0) {
        error = Reason("open");
        return false;
    }
    std::string line = ToJson(entry).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    if (EndsTorn(fd.Get())) {
        line.insert(line.begin(), '\n');
    }
    // Read as well as written: the last byte tells whether a crash tore the last line.
    // One write: another program appending at the same time cannot interleave inside the line.
    if (!WriteAll(fd.Get(), line)) {
        error = Reason("write");
        return false;
    }
    if (fdatasync(fd.Get()) != 0) {
        error = Reason("fdatasync");
        return false;
    }
    return true;
}

} // namespace journal
