#pragma once
// A private copy of a fixture driver in a fresh temporary folder. The copy is a file of its own,
// so whether the binding still holds it loaded can be told without another reference to it.

#include "links/LinkBinding.h"
#include "platform/SharedLibrary.h"
#include "tests/fixtures/ScriptedDriver.h"
#include "tests/support/ScratchDirectory.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

class FixtureCopy {
public:
    // kAllKinds copies all five libraries.
    static constexpr uint8_t kAllKinds = 255;
    explicit FixtureCopy(uint8_t kind, const std::string& variant = "scripted") {
        for (uint8_t k = 0; k < 5; ++k) {
            if (k == kind || kind == kAllKinds) {
                std::filesystem::copy_file(fixtures::ScriptedDriver::Folder(variant) + "/" +
                                               links::LinkLibraryFileName(k),
                                           folder_.PathOf(links::LinkLibraryFileName(k)));
            }
        }
        links::LinkSetLibraryDirectory(folder_.Path());
    }
    ~FixtureCopy() { links::LinkSetLibraryDirectory(""); }

    const std::string& Folder() const { return folder_.Path(); }

    // Whether the process has this kind's copy loaded (without loading it).
    bool IsLoaded(uint8_t kind) const {
        void* handle = ::dlopen(Path(kind).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) {
            ::dlclose(handle);
        }
        return handle != nullptr;
    }

    std::string Path(uint8_t kind) const {
        return folder_.PathOf(links::LinkLibraryFileName(kind));
    }

private:
    testsupport::ScratchDirectory folder_;
};
