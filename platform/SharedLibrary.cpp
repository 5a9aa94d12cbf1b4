/*
 * Loads a shared library with dlopen, looks up its symbols and unloads it again. A non-null
 * handle_ means open, and moving takes it from the source, so that one object alone calls dlclose
 * for it.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), lastError_(std::move(other.lastError_)) {}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    // Without this test, assigning an object to itself would unload its own library.
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

bool SharedLibrary::Open(const std::string& path) {
    // Closing first means that a failed load leaves nothing open, not the earlier library.
    Close();
    // RTLD_LOCAL keeps one driver's symbols from standing in for another's.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* error = dlerror();
        lastError_ = error != nullptr ? error : "cannot load " + path;
        return false;
    }
    lastError_.clear();
    return true;
}

void SharedLibrary::Close() {
    if (handle_ != nullptr) {
        if (dlclose(handle_) != 0) {
            const char* error = dlerror();
            lastError_ = error != nullptr ? error : "cannot unload the library";
        }
        // The handle is given up even when dlclose failed, so it is not closed a second time.
        handle_ = nullptr;
    }
}

void* SharedLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) {
        return nullptr;
    }
    dlerror(); // a symbol may legally be null, so only dlerror tells a failure
    void* address = dlsym(handle_, name);
    const char* error = dlerror();
    if (error != nullptr) {
        lastError_ = error;
        return nullptr;
    }
    return address;
}

} // namespace platform
