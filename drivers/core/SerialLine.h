#pragma once
// One serial line device: raw 8N1, no flow control, waits bounded by the caller. termios on
// Linux (SerialLinePosix.cpp), a Win32 COM port with its DCB and COMMTIMEOUTS on Windows
// (SerialLineWindows.cpp).

#include "drivers/core/Deadline.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace drivers {

// The driver code for the system's error from opening a device (errno, or GetLastError on
// Windows).
uint32_t CodeForOpenError(int error);

// The line's setting for a baud rate (the termios constant, on Windows the rate itself), or 0
// when the line cannot run at it.
unsigned SpeedForBaud(uint32_t baud);

class SerialLine {
public:
    // The open device as the operating system has it.
    struct Device;

    // Takes an open device; Open sets it up.
    explicit SerialLine(std::unique_ptr<Device> device);

    // Opens the device for this process alone and sets it to 9600 Bd 8N1. Returns a driver code.
    static uint32_t Open(const std::string& path, std::unique_ptr<SerialLine>& line);

    // Gives up the exclusive use, which would otherwise outlive us while another process (a
    // simulator, a terminal) keeps the line open.
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    uint32_t SetBaud(uint32_t baud);

    // Discards input received but not yet read.
    void DropInput();

    // Writes every byte before the deadline. Returns a driver code.
    uint32_t WriteAll(const uint8_t* bytes, std::size_t size, const Deadline& deadline);

    enum class ReadOutcome { Data, Silence, Lost, Failed };

    // Waits up to `wait` for input and reads what is there into buffer.
    ReadOutcome Read(uint8_t* buffer, std::size_t capacity, std::chrono::microseconds wait,
                     std::size_t& got);

private:
    std::unique_ptr<Device> device_;
};

} // namespace drivers
