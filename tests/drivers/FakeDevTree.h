#pragma once
// A throw-away /dev and sysfs under /tmp for the device mapping. A "node" is a plain file, or a
// link to a real terminal (a pseudo-terminal) where the test opens it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace drivertest {

class FakeDevTree {
public:
    FakeDevTree() {
        char folder[] = "/tmp/rt417-devices-XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = folder;
        std::filesystem::create_directories(root_ / "dev");
        std::filesystem::create_directories(root_ / "sys");
    }
    ~FakeDevTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    FakeDevTree(const FakeDevTree&) = delete;
    FakeDevTree& operator=(const FakeDevTree&) = delete;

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
    std::filesystem::path root_;
};

} // namespace drivertest
