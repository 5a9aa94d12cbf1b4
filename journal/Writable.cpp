/*
 * Judges whether an append could succeed by looking at file kinds and permissions alone. An
 * existing path is tested itself; for a missing one the code climbs parent by parent to the first
 * ancestor that exists and tests that. Refusals go through Failed, which names the path or the
 * ancestor concerned.
 */
#include "journal/Writable.h"

#include "platform/FileStatus.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace journal {

namespace {

// Returns false so that a caller can set the reason and refuse in one statement.
bool Failed(const std::string& path, const std::string& what, std::string& reason) {
    reason = path + ": " + what;
    return false;
}

} // namespace

bool CanAppend(const std::string& path, std::string& reason) {
    if (path.empty()) {
        return Failed(path, "no path", reason);
    }
    platform::FileKind kind = platform::FileKind::Missing;
    if (!platform::KindOf(path, kind)) {
        return Failed(path, std::strerror(errno), reason);
    }
    if (kind != platform::FileKind::Missing) {
        if (kind == platform::FileKind::Directory) {
            return Failed(path, "is a folder, not a file", reason);
        }
        if (kind != platform::FileKind::Regular && kind != platform::FileKind::Device) {
            return Failed(path, "is not a regular file", reason);
        }
        if (!platform::MayWriteFile(path)) {
            return Failed(path, std::strerror(errno), reason);
        }
        return true;
    }
    // Not there yet: the append creates it, and any missing folders, below the nearest folder
    // that exists.
    std::filesystem::path step = std::filesystem::u8path(path);
    std::string folder;
    for (;;) {
        const std::filesystem::path parent = step.parent_path();
        // With "a/j.jsonl" and no folder a, the steps are "a", then "."; an absolute path ends at
        // its root instead.
        const bool top = parent.empty() || parent == step;
        step = parent.empty() ? std::filesystem::path(".") : parent;
        folder = step.u8string();
        if (!platform::KindOf(folder, kind)) {
            return Failed(folder, std::strerror(errno), reason);
        }
        if (kind != platform::FileKind::Missing) {
            break;
        }
        if (top || step == step.root_path()) {
            // KindOf succeeded in reporting Missing, so errno need not hold a reason; ENOENT
            // supplies the text.
            errno = ENOENT;
            return Failed(folder, std::strerror(errno), reason);
        }
    }
    // kind now describes the ancestor found, which may be a plain file in the middle of the path.
    if (kind != platform::FileKind::Directory) {
        return Failed(folder, "is not a folder", reason);
    }
    if (!platform::MayAddFiles(folder)) {
        return Failed(folder, std::strerror(errno), reason);
    }
    return true;
}

} // namespace journal
