#pragma once
// A fresh directory for one test, removed with everything in it when the test ends.

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(std::string_view name) const;

    void Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;
    // Names of the entries in the directory, sorted.
    std::vector<std::string> Names() const;

private:
    std::string path_;
};

} // namespace testsupport
