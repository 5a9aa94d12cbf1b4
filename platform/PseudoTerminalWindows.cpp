#include "platform/PseudoTerminal.h"

// Windows has no pseudo-terminal a serial driver could open as a COM port: the simulator serves
// UDP there, and its serial side runs on Linux.

namespace platform {

struct PseudoTerminal::State {
    std::string path;
};

bool PseudoTerminal::Supported() {
    return false;
}

PseudoTerminal::PseudoTerminal() : state_(std::make_unique<State>()) {}
PseudoTerminal::~PseudoTerminal() = default;

bool PseudoTerminal::Open(const std::string&, std::string& error) {
    error = "pseudo-terminals are Linux's only";
    return false;
}

const std::string& PseudoTerminal::Path() const {
    return state_->path;
}

TerminalRead PseudoTerminal::Read(uint8_t*, std::size_t) {
    return {0, "not open"};
}

void PseudoTerminal::Write(const uint8_t*, std::size_t) {}

std::optional<uint32_t> PseudoTerminal::LineBaud() const {
    return std::nullopt;
}

Waitable PseudoTerminal::WaitHandle() const {
    return {};
}

} // namespace platform
