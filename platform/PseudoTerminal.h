#pragma once
// A pseudo-terminal in raw mode whose other end a serial driver opens as if it were a serial
// line. Linux only: on Windows Open refuses.

#include "platform/Waitable.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// What a read from the terminal brought: bytes, nothing yet (size 0), or an error (the line
// closed or failed).
struct TerminalRead {
    std::size_t size = 0;
    std::string error;
};

class PseudoTerminal {
public:
    // Whether this system has pseudo-terminals.
    static bool Supported();

    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a new pseudo-terminal in raw mode at 9600 Bd; with a link path, also makes that path
    // a symbolic link to it (an existing symbolic link there is replaced, anything else refused),
    // removed again when this ends while it still leads to this terminal.
    bool Open(const std::string& linkPath, std::string& error);

    // The path the driver's side opens; empty when not open.
    const std::string& Path() const;

    // Bytes waiting from the driver's side, without blocking.
    TerminalRead Read(uint8_t* buffer, std::size_t capacity);
    // Writes all bytes unless the line is gone or full: a driver then times out as on a broken
    // wire.
    void Write(const uint8_t* bytes, std::size_t size);

    // The baud rate the driver's side has set, when it is one of the module's rates.
    std::optional<uint32_t> LineBaud() const;

    // For InputWait: readable when bytes are waiting.
    Waitable WaitHandle() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
