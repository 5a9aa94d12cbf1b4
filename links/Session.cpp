/*
 * Ties one link's kind, handle and module address to the binding that its calls go through. Open
 * leaves the connecting to ConnectLink, while Adopt takes a link that is already open; SetConfig
 * and Transact refuse to run unless open_ is set, and Close or Release clears it. Moving hands
 * over the handle and leaves the source closed, so the link is not closed twice.
 */
#include "links/Session.h"

#include <utility>

namespace links {

Session::Session() : own_(std::make_unique<LinkBinding>()), binding_(own_.get()) {
    // The library the rest of the program loads.
    own_->SetLibraryDirectory(DefaultLinkBinding().LibraryDirectory());
}

Session::Session(LinkBinding& binding) : binding_(&binding) {}

Session::~Session() {
    Close();
}

Session::Session(Session&& other) noexcept
    : own_(std::move(other.own_)), binding_(other.binding_), kind_(other.kind_),
      handle_(std::exchange(other.handle_, 0)), address_(other.address_),
      open_(std::exchange(other.open_, false)) {}

Session& Session::operator=(Session&& other) noexcept {
    if (this != &other) {
        // Has to come before own_ is replaced: Done runs on the old binding, which the next line
        // may destroy.
        Close();
        own_ = std::move(other.own_);
        binding_ = other.binding_;
        kind_ = other.kind_;
        handle_ = std::exchange(other.handle_, 0);
        address_ = other.address_;
        open_ = std::exchange(other.open_, false);
    }
    return *this;
}

Result Session::Open(const ConnectRequest& request, const ConnectObserver& observer) {
    return ConnectLink(*this, request, observer).result;
}

void Session::Adopt(uint8_t kind, uint32_t handle, uint8_t address) {
    Close();
    kind_ = kind;
    handle_ = handle;
    address_ = address;
    open_ = true;
}

uint32_t Session::Release() {
    open_ = false;
    return std::exchange(handle_, 0);
}

Result Session::Close() {
    if (!open_) {
        return {};
    }
    // Cleared before Done is called, so a second Close, or the destructor after a Close, gives
    // success without another Done.
    open_ = false;
    // As the tool's LinkDone: a kind above 4 closes nothing.
    if (kind_ >= data::kLinkKindCount) {
        return {kResultNotBound, {}};
    }
    return {binding_->Done(&handle_), {}};
}

Result Session::SetConfig(uint32_t baud, uint32_t timing, uint32_t mode) {
    if (!open_) {
        return Outcome(kResultNotBound);
    }
    const uint32_t code = binding_->SetConfig(handle_, baud, timing, mode);
    return Outcome(code);
}

Result Session::Transact(uint8_t command, uint8_t index, DataBytes& d) {
    if (!open_) {
        d = {};
        return Outcome(kResultNotBound);
    }
    const uint32_t code = Exchange(Target(), command, index, d);
    return Outcome(code);
}

std::string Session::MessageText(uint32_t code) const {
    return binding_->MessageText(code);
}

LinkTarget Session::Target() const {
    // After Close, handle_ may still hold what Done left there, so a closed session gives out
    // handle 0 instead.
    return LinkTarget{kind_, open_ ? handle_ : 0, address_, binding_};
}

Result Session::Outcome(uint32_t code) const {
    return code == 0 ? Result{} : Result{code, MessageText(code)};
}

} // namespace links
