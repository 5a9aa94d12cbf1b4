/*
 * Keeps a library loaded with dlopen together with the path it came from, and gives out addresses
 * of its symbols. handle_ and path_ change together: Open sets both on success, Close empties
 * both, and a move passes both on. An address from Symbol must not be used after the library is
 * unloaded.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace platform {

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)) {
    // A moved-from string may hold anything, so it is emptied to keep Path empty while nothing is
    // open.
    other.path_.clear();
}

SharedLibrary& SharedLibrary::operator=(SharedLibrary&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::exchange(other.path_, std::string());
        lastError_ = std::move(other.lastError_);
    }
    return *this;
}

bool SharedLibrary::Open(const std::string& path) {
    Close();
    // RTLD_LOCAL keeps one driver's symbols from standing in for another's.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        // dlerror also clears the text it returns, so it is called once and the result kept.
        const char* error = dlerror();
        lastError_ = error != nullptr ? error : "cannot load " + path;
        return false;
    }
    // Reached only after a successful load; after a failed one path_ stays empty, as Close left
    // it.
    path_ = path;
    lastError_.clear();
    return true;
}

void SharedLibrary::Close() {
    if (handle_ != nullptr) {
        if (dlclose(handle_) != 0) {
            const char* error = dlerror();
            lastError_ = error != nullptr ? error : "cannot unload the library";
        }
        handle_ = nullptr;
        path_.clear();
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
