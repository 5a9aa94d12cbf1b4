#include "platform/SharedLibrary.h"

#include "platform/WindowsText.h"

#include "platform/LeanWindows.h"

#include <cstring>
#include <utility>

namespace platform {

namespace {

HMODULE Module(void* handle) {
    return static_cast<HMODULE>(handle);
}

} // namespace

SharedLibrary::~SharedLibrary() {
    Close();
}

SharedLibrary::SharedLibrary(SharedLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), path_(std::move(other.path_)),
      lastError_(std::move(other.lastError_)) {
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
    // A path: the library's own folder is searched for what it needs. A bare name: only the
    // program's folder and the system's, never the current folder or PATH. No dialog box is shown
    // for a file that cannot be loaded.
    const bool bareName = path.find_first_of("\\/:") == std::string::npos;
    const UINT previousMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryExW(WideText(path).c_str(), nullptr,
                                      bareName ? LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
                                               : LOAD_WITH_ALTERED_SEARCH_PATH);
    const DWORD why = ::GetLastError();
    ::SetErrorMode(previousMode);
    if (module == nullptr) {
        lastError_ = path + ": " + WindowsErrorText(why);
        return false;
    }
    handle_ = module;
    path_ = path;
    lastError_.clear();
    return true;
}

void SharedLibrary::Close() {
    if (handle_ != nullptr) {
        if (!::FreeLibrary(Module(handle_))) {
            lastError_ = WindowsErrorText(::GetLastError());
        }
        handle_ = nullptr;
        path_.clear();
    }
}

void* SharedLibrary::Symbol(const char* name) const {
    if (handle_ == nullptr || name == nullptr) {
        return nullptr;
    }
    const FARPROC address = ::GetProcAddress(Module(handle_), name);
    if (address == nullptr) {
        lastError_ = std::string(name) + ": " + WindowsErrorText(::GetLastError());
        return nullptr;
    }
    // A function's address as a plain pointer, as dlsym gives it; the caller casts it back.
    void* plain = nullptr;
    static_assert(sizeof plain == sizeof address, "a function pointer fits a data pointer");
    std::memcpy(&plain, &address, sizeof plain);
    return plain;
}

} // namespace platform
