#pragma once
// A private copy of a fixture driver in a fresh temporary folder. The copy is a file of its own,
// so whether the binding still holds it loaded can be told without another reference to it.

#include "link/LinkBinding.h"
#include "platform/SharedLibrary.h"
#include "tests/fixtures/ScriptedDriver.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rt417-link-XXXXXX");
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class FixtureCopy {
public:
    // kAllKinds copies all five libraries.
    static constexpr uint8_t kAllKinds = 255;
    explicit FixtureCopy(uint8_t kind, const std::string& variant = "scripted") {
        for (uint8_t k = 0; k < 5; ++k)
            if (k == kind || kind == kAllKinds)
                std::filesystem::copy_file(ScriptedDriver::Folder(variant) + "/" +
                                               LinkLibraryFileName(k),
                                           folder_.Path() + "/" + LinkLibraryFileName(k));
        LinkSetLibraryDirectory(folder_.Path());
    }
    ~FixtureCopy() { LinkSetLibraryDirectory(""); }

    const std::string& Folder() const { return folder_.Path(); }

    // Whether the process has this kind's copy loaded (without loading it).
    bool IsLoaded(uint8_t kind) const {
        void* handle = ::dlopen(Path(kind).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    std::string Path(uint8_t kind) const {
        return folder_.Path() + "/" + LinkLibraryFileName(kind);
    }

private:
    TemporaryFolder folder_;
};
