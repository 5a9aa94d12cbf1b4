#pragma once
// A run-time loaded shared library (dlopen/dlsym/dlclose). Owns its handle; move-only.

#include <string>

namespace platform {

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(SharedLibrary&& other) noexcept;
    SharedLibrary& operator=(SharedLibrary&& other) noexcept;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the file at path with every symbol resolved at once; closes what was open before.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    // The address of an exported symbol, or nullptr.
    void* Symbol(const char* name) const;
    // The file given to the Open that succeeded; empty while nothing is open.
    const std::string& Path() const { return path_; }
    // The loader's text for the last failure.
    const std::string& LastError() const { return lastError_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    mutable std::string lastError_; // Symbol() is const but still records why a look-up failed
};

} // namespace platform
