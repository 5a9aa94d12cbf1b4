#include "drivers/core/SerialLine.h"

#include "drivers/core/DriverCodes.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace drivers {

// The COM port's handle, opened for this process alone (Windows shares no COM port), and the
// time-outs last given to it, so that an exchange sets them only when its wait differs.
struct SerialLine::Device {
    explicit Device(HANDLE opened) : handle(opened) {}
    ~Device() { ::CloseHandle(handle); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    HANDLE handle;
    COMMTIMEOUTS timeouts{};
    bool timeoutsKnown = false;
};

namespace {

// Errors with which a port reports that it has gone: a USB converter unplugged (access denied,
// a bad command, the device removed), the system's general failure.
bool IsDeviceGone(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_OPERATION_ABORTED:
        return true;
    default:
        return false;
    }
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                          wide.data(), size);
    return wide;
}

// Whole milliseconds, rounded up so that a wait never ends early, and below MAXDWORD, which
// the time-outs take as "no limit" or a special mode.
DWORD WholeMs(std::chrono::microseconds wait) {
    if (wait <= std::chrono::microseconds::zero()) {
        return 0;
    }
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    return static_cast<DWORD>(std::min<long long>(ms, MAXDWORD - 1));
}

bool SetTimeouts(SerialLine::Device& device, const COMMTIMEOUTS& timeouts) {
    if (device.timeoutsKnown && std::memcmp(&device.timeouts, &timeouts, sizeof timeouts) == 0) {
        return true;
    }
    COMMTIMEOUTS copy = timeouts;
    if (!::SetCommTimeouts(device.handle, &copy)) {
        device.timeoutsKnown = false;
        return false;
    }
    device.timeouts = timeouts;
    device.timeoutsKnown = true;
    return true;
}

uint32_t CodeForSetupError(DWORD error) {
    return IsDeviceGone(error) ? kDeviceLost : kLineSetupFailed;
}

} // namespace

uint32_t CodeForOpenError(int error) {
    switch (static_cast<DWORD>(error)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
        return kNoSuchDevice;
    // A COM port another program holds is refused with "access denied": Windows never shares
    // one, and no user right guards it.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY:
        return kDeviceBusy;
    // The port is known but nothing answers behind it: a converter unplugged a moment ago.
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
        return kDeviceNotResponding;
    default:
        return kCannotOpen;
    }
}

unsigned SpeedForBaud(uint32_t baud) {
    // The rates the Linux build offers, so a profile behaves alike on both systems.
    static constexpr uint32_t kRates[] = {300,   600,   1200,   2400,   4800,   9600,  19200,
                                          38400, 57600, 115200, 230400, 460800, 921600};
    for (const uint32_t rate : kRates) {
        if (rate == baud) {
            return rate;
        }
    }
    return 0;
}

SerialLine::SerialLine(std::unique_ptr<Device> device) : device_(std::move(device)) {}

SerialLine::~SerialLine() = default;

uint32_t SerialLine::Open(const std::string& path, std::unique_ptr<SerialLine>& line) {
    const std::wstring name = Wide(path);
    if (name.empty()) {
        return kNoSuchDevice;
    }
    // No sharing: another program holding the line would mix its bytes with ours.
    const HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return CodeForOpenError(static_cast<int>(::GetLastError()));
    }
    auto opened = std::make_unique<SerialLine>(std::make_unique<Device>(handle));

    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (::GetFileType(handle) != FILE_TYPE_CHAR || !::GetCommState(handle, &settings)) {
        return kNotSerialLine;
    }
    // Raw 8N1: no parity, no flow control by hardware or XON/XOFF, no byte replaced or dropped,
    // and an error does not stop the line until it is cleared.
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fRtsControl = RTS_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fTXContinueOnXoff = TRUE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    settings.BaudRate = 9600;
    if (!::SetCommState(handle, &settings)) {
        return CodeForSetupError(::GetLastError());
    }
    // A read that finds nothing returns at once until an exchange gives it a wait.
    COMMTIMEOUTS immediate{};
    immediate.ReadIntervalTimeout = MAXDWORD;
    if (!SetTimeouts(*opened->device_, immediate)) {
        return CodeForSetupError(::GetLastError());
    }
    ::PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR);
    line = std::move(opened);
    return kOk;
}

uint32_t SerialLine::SetBaud(uint32_t baud) {
    if (SpeedForBaud(baud) == 0) {
        return kBaudNotSupported;
    }
    DCB settings{};
    settings.DCBlength = sizeof settings;
    if (!::GetCommState(device_->handle, &settings)) {
        return CodeForSetupError(::GetLastError());
    }
    settings.BaudRate = baud;
    if (!::SetCommState(device_->handle, &settings)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_INVALID_PARAMETER ? kBaudNotSupported : CodeForSetupError(error);
    }
    return kOk;
}

void SerialLine::DropInput() {
    ::PurgeComm(device_->handle, PURGE_RXCLEAR);
}

uint32_t SerialLine::WriteAll(const uint8_t* bytes, std::size_t size, const Deadline& deadline) {
    std::size_t done = 0;
    while (done < size) {
        const DWORD wait = WholeMs(deadline.Remaining());
        if (wait == 0) {
            return kWriteFailed;
        }
        // The write itself waits while the output buffer is full, within what is left.
        COMMTIMEOUTS timeouts = device_->timeouts;
        timeouts.WriteTotalTimeoutMultiplier = 0;
        timeouts.WriteTotalTimeoutConstant = wait;
        if (!SetTimeouts(*device_, timeouts)) {
            return IsDeviceGone(::GetLastError()) ? kDeviceLost : kWriteFailed;
        }
        DWORD written = 0;
        if (!::WriteFile(device_->handle, bytes + done, static_cast<DWORD>(size - done), &written,
                         nullptr)) {
            return IsDeviceGone(::GetLastError()) ? kDeviceLost : kWriteFailed;
        }
        if (written == 0) {
            return kWriteFailed; // the time-out passed with the buffer still full
        }
        done += written;
    }
    return kOk;
}

SerialLine::ReadOutcome SerialLine::Read(uint8_t* buffer, std::size_t capacity,
                                         std::chrono::microseconds wait, std::size_t& got) {
    got = 0;
    // Interval and multiplier at MAXDWORD with a constant: the read returns as soon as a byte
    // is there, or with nothing once the constant has passed. Without a wait, at once.
    COMMTIMEOUTS timeouts = device_->timeouts;
    const DWORD waitMs = WholeMs(wait);
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = waitMs == 0 ? 0 : MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = waitMs;
    if (!SetTimeouts(*device_, timeouts)) {
        return IsDeviceGone(::GetLastError()) ? ReadOutcome::Lost : ReadOutcome::Failed;
    }
    DWORD count = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, MAXDWORD));
    if (!::ReadFile(device_->handle, buffer, want, &count, nullptr)) {
        return IsDeviceGone(::GetLastError()) ? ReadOutcome::Lost : ReadOutcome::Failed;
    }
    if (count == 0) {
        return ReadOutcome::Silence;
    }
    got = count;
    return ReadOutcome::Data;
}

} // namespace drivers
