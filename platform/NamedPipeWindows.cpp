#include "platform/NamedPipe.h"

// The bus control's FIFO is a Linux script's tool; Windows' named pipes are another kind.

namespace platform {

struct NamedPipe::State {};

bool NamedPipe::Supported() {
    return false;
}

NamedPipe::NamedPipe() : state_(std::make_unique<State>()) {}
NamedPipe::~NamedPipe() = default;

bool NamedPipe::Open(const std::string&, std::string& error) {
    error = "named pipes of this kind are Linux's only";
    return false;
}

bool NamedPipe::IsOpen() const {
    return false;
}

void NamedPipe::ReadAvailable(std::string&) {}

Waitable NamedPipe::WaitHandle() const {
    return {};
}

} // namespace platform
