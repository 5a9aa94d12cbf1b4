#include "drivers/core/SerialLine.h"

#include "drivers/core/DriverCodes.h"
#include "platform/FileDescriptor.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

namespace drivers {

struct SerialLine::Device {
    platform::FileDescriptor fd;
};

namespace {

// Errors with which a device reports that it has gone (a USB converter unplugged, the other
// end of a pseudo-terminal closed).
bool IsDeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV;
}

// A USB converter holds received bytes back for a while unless its port is marked low latency.
// Pseudo-terminals and some drivers refuse the request; the line then works as it is.
void RequestLowLatency(int fd) {
    serial_struct serial{};
    if (::ioctl(fd, TIOCGSERIAL, &serial) == 0 && (serial.flags & ASYNC_LOW_LATENCY) == 0) {
        serial.flags |= ASYNC_LOW_LATENCY;
        ::ioctl(fd, TIOCSSERIAL, &serial);
    }
}

// Waits to the microsecond: at 115200 Bd a byte takes 87 us, so a wait rounded up to whole
// milliseconds would cost more than the line's own time.
int WaitFor(int fd, short events, std::chrono::microseconds wait, short& revents) {
    pollfd entry{fd, events, 0};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait);
    const timespec timeout{static_cast<time_t>(seconds.count()),
                           static_cast<long>((wait - seconds).count() * 1000)};
    int ready;
    do {
        ready = ::ppoll(&entry, 1, &timeout, nullptr);
    } while (ready < 0 && errno == EINTR);
    revents = entry.revents;
    return ready;
}

} // namespace

uint32_t CodeForOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return kNoSuchDevice;
    case EBUSY:
    case EWOULDBLOCK:
        return kDeviceBusy;
    case EACCES:
    case EPERM:
        return kNoPermission;
    // The node is there but nothing answers behind it: a converter unplugged a moment ago, a
    // ttyS without a UART.
    case EIO:
    case ENXIO:
    case ENODEV:
        return kDeviceNotResponding;
    default:
        return kCannotOpen;
    }
}

unsigned SpeedForBaud(uint32_t baud) {
    struct Speed {
        uint32_t baud;
        speed_t constant;
    };
    static constexpr Speed kSpeeds[] = {
        {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
        {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
        {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const Speed& speed : kSpeeds) {
        if (speed.baud == baud) {
            return speed.constant;
        }
    }
    return 0;
}

uint32_t SerialLine::Open(const std::string& path, std::unique_ptr<SerialLine>& line) {
    platform::FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        return CodeForOpenError(errno);
    }
    if (!::isatty(fd.Get())) {
        return kNotSerialLine;
    }
    // Another program holding the line would mix its bytes with ours.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? kDeviceBusy : kCannotOpen;
    }
    auto opened = std::make_unique<SerialLine>(std::make_unique<Device>(Device{std::move(fd)}));
    const int lineFd = opened->device_->fd.Get();
    ::ioctl(lineFd, TIOCEXCL);
    RequestLowLatency(lineFd);

    termios settings{};
    if (::tcgetattr(lineFd, &settings) != 0) {
        return IsDeviceGone(errno) ? kDeviceLost : kLineSetupFailed;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(lineFd, TCSANOW, &settings) != 0) {
        return IsDeviceGone(errno) ? kDeviceLost : kLineSetupFailed;
    }
    const uint32_t code = opened->SetBaud(9600);
    if (code != kOk) {
        return code;
    }
    line = std::move(opened);
    return kOk;
}

SerialLine::SerialLine(std::unique_ptr<Device> device) : device_(std::move(device)) {}

SerialLine::~SerialLine() {
    ::ioctl(device_->fd.Get(), TIOCNXCL);
}

uint32_t SerialLine::SetBaud(uint32_t baud) {
    const speed_t speed = SpeedForBaud(baud);
    if (speed == 0) {
        return kBaudNotSupported;
    }
    termios settings{};
    if (::tcgetattr(device_->fd.Get(), &settings) != 0) {
        return IsDeviceGone(errno) ? kDeviceLost : kLineSetupFailed;
    }
    if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0) {
        return kBaudNotSupported;
    }
    if (::tcsetattr(device_->fd.Get(), TCSANOW, &settings) != 0) {
        return IsDeviceGone(errno) ? kDeviceLost : kLineSetupFailed;
    }
    return kOk;
}

void SerialLine::DropInput() {
    ::tcflush(device_->fd.Get(), TCIFLUSH);
}

uint32_t SerialLine::WriteAll(const uint8_t* bytes, std::size_t size, const Deadline& deadline) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t written = ::write(device_->fd.Get(), bytes + done, size - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && errno != EAGAIN) {
            return IsDeviceGone(errno) ? kDeviceLost : kWriteFailed;
        }
        // The output buffer is full: wait until it takes more, within the deadline.
        short revents = 0;
        const int ready = WaitFor(device_->fd.Get(), POLLOUT, deadline.Remaining(), revents);
        if (ready == 0) {
            return kWriteFailed;
        }
        if ((revents & (POLLHUP | POLLERR)) != 0) {
            return kDeviceLost;
        }
        if (ready < 0 || (revents & POLLNVAL) != 0) {
            return kWriteFailed;
        }
    }
    return kOk;
}

SerialLine::ReadOutcome SerialLine::Read(uint8_t* buffer, std::size_t capacity,
                                         std::chrono::microseconds wait, std::size_t& got) {
    got = 0;
    short revents = 0;
    const int ready = WaitFor(device_->fd.Get(), POLLIN, wait, revents);
    if (ready == 0) {
        return ReadOutcome::Silence;
    }
    if (ready < 0 || (revents & POLLNVAL) != 0) {
        return ReadOutcome::Failed;
    }
    // Bytes that came before a hang-up are still read; the read then tells what happened.
    ssize_t count;
    do {
        count = ::read(device_->fd.Get(), buffer, capacity);
    } while (count < 0 && errno == EINTR);
    if (count > 0) {
        got = static_cast<std::size_t>(count);
        return ReadOutcome::Data;
    }
    if (count == 0) {
        return ReadOutcome::Lost;
    }
    if (errno == EAGAIN) {
        // A hang-up or error that leaves nothing to read would wake every wait at once.
        return (revents & (POLLHUP | POLLERR)) != 0 ? ReadOutcome::Lost : ReadOutcome::Silence;
    }
    return IsDeviceGone(errno) ? ReadOutcome::Lost : ReadOutcome::Failed;
}

} // namespace drivers
