/*
 * Makes a directory with a random name in the system's temporary folder and removes it with its
 * contents on destruction. The other methods work on names inside it, joined to its path as they
 * are. Write and Read throw when a file cannot be opened, while the destructor ignores errors.
 */
#include "tests/support/ScratchDirectory.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace testsupport {

ScratchDirectory::ScratchDirectory() {
    // A new name each time, made only when no one has it (as mkdtemp does, on every system).
    std::random_device seed;
    std::mt19937_64 random(seed());
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // 48 random bits give 12 hex digits; with the 11 characters before them and the final zero
        // that is 24 bytes of the 32.
        std::snprintf(name, sizeof name, "rt417-test-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFULL));
        std::error_code error;
        // False both for a name already taken and for an error, so either leads to another name,
        // up to 100 times.
        if (std::filesystem::create_directory(temporary / name, error)) {
            std::filesystem::permissions(temporary / name, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
            path_ = (temporary / name).generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory");
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // A test may have taken the owner's rights from the directory, and without them its entries
    // could not be removed. Only the directory itself gets them back, not folders inside it.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDirectory::PathOf(std::string_view name) const {
    return path_ + "/" + std::string(name);
}

void ScratchDirectory::Write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + PathOf(name));
    }
}

std::string ScratchDirectory::Read(std::string_view name) const {
    // A missing file throws, whereas an empty one gives an empty string.
    std::ifstream in(PathOf(name), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + PathOf(name));
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ScratchDirectory::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // The iterator promises no order, so sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace testsupport
