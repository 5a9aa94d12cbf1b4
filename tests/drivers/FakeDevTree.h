#pragma once
// A throw-away /dev and sysfs under /tmp for the device mapping. A "node" is a plain file, or a
// link to a real terminal (a pseudo-terminal) where the test opens it.

#include "tests/support/ScratchDirectory.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace drivertest {

class FakeDevTree {
public:
    FakeDevTree() {
        std::filesystem::create_directories(root_ / "dev");
        std::filesystem::create_directories(root_ / "sys");
    }

    std::string Dev() const { return (root_ / "dev").string(); }
    std::string Sys() const { return (root_ / "sys").string(); }
    std::string Dev(const std::string& name) const { return (root_ / "dev" / name).string(); }

    void Node(const std::string& name) const { std::ofstream(Dev(name)); }

    // A node that leads to a real terminal, such as a pseudo-terminal's slave.
    void NodeFor(const std::string& name, const std::string& terminal) const {
        std::filesystem::create_symlink(terminal, Dev(name));
    }

    void Remove(const std::string& name) const { std::filesystem::remove(Dev(name)); }

    // A stable name as udev makes it: <dev>/serial/by-id/<name> -> ../../<node>, re-pointed when
    // it exists.
    std::string StableName(const std::string& name, const std::string& node) const {
        const std::filesystem::path folder = root_ / "dev" / "serial" / "by-id";
        std::filesystem::create_directories(folder);
        std::filesystem::remove(folder / name);
        std::filesystem::create_symlink("../../" + node, folder / name);
        return (folder / name).string();
    }

private:
    testsupport::ScratchDirectory folder_;
    std::filesystem::path root_ = folder_.Path();
};

} // namespace drivertest
