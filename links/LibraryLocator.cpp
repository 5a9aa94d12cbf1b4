/*
 * Turns a library's file name into what the loader is given. ProcessLibrarySearch gathers the
 * folders, LibraryCandidates lists paths from them in order, and LocateLibrary takes the first
 * that is a regular file. Nothing is cached, so a search sees the files as they are at that
 * moment.
 */
#include "links/LibraryLocator.h"

#include "platform/ExecutableDirectory.h"
#include "platform/FileStatus.h"

#include <cstdlib>
#include <filesystem>

namespace links {

namespace {

// /usr/lib; C:\Program Files\rt417 on Windows.
bool IsAbsolute(const std::string& path) {
    return !path.empty() && std::filesystem::u8path(path).is_absolute();
}

// Empty entries are kept because the bare-name check must see them: "/a::/b" gives "/a", "" and
// "/b". For the last entry end is npos, and npos - start still covers the rest of the text.
std::vector<std::string> SplitPath(const std::string& list) {
    std::vector<std::string> entries;
    std::string::size_type start = 0;
    while (true) {
        const auto end = list.find(':', start);
        entries.push_back(list.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

// The callers pass no empty directory; one would give a path in the root.
std::string Join(const std::string& directory, const std::string& fileName) {
    if (!directory.empty() && directory.back() == '/')
        return directory + fileName;
    return directory + "/" + fileName;
}

bool IsFile(const std::string& path) {
    return platform::KindOf(path) == platform::FileKind::Regular;
}

// The loader takes an empty or relative entry of its search path relative to the current
// directory, so the bare-name search is safe only without such entries.
bool BareNameSearchIsSafe(const std::string& libraryPath) {
    // Tested first because SplitPath turns an empty list into one empty entry, which would rule
    // the bare name out.
    if (libraryPath.empty())
        return true;
    for (const auto& entry : SplitPath(libraryPath))
        if (!IsAbsolute(entry))
            return false;
    return true;
}

} // namespace

LibrarySearch ProcessLibrarySearch(const std::string& onlyDirectory) {
    LibrarySearch search;
    search.onlyDirectory = onlyDirectory;
    search.executableDirectory = platform::ExecutableDirectory();
    // getenv gives null for an unset variable, which must not be assigned to a string; libraryPath
    // then stays empty.
    if (const char* path = std::getenv("LD_LIBRARY_PATH"))
        search.libraryPath = path;
    return search;
}

std::vector<std::string> LibraryCandidates(const std::string& fileName,
                                           const LibrarySearch& search) {
    if (!search.onlyDirectory.empty())
        return {Join(search.onlyDirectory, fileName)};
    std::vector<std::string> candidates;
    // An unknown executable directory is empty, so it fails this test and adds no candidates.
    if (IsAbsolute(search.executableDirectory)) {
        candidates.push_back(Join(search.executableDirectory, fileName));
        candidates.push_back(Join(search.executableDirectory, "../lib/rt417/" + fileName));
    }
    if (!search.libraryPath.empty())
        for (const auto& entry : SplitPath(search.libraryPath))
            if (IsAbsolute(entry))
                candidates.push_back(Join(entry, fileName));
    return candidates;
}

std::string LocateLibrary(const std::string& fileName, const LibrarySearch& search) {
    for (const auto& candidate : LibraryCandidates(fileName, search))
        if (IsFile(candidate))
            return candidate;
    // With onlyDirectory set, a file missing there gives an empty result, so a library of the same
    // name elsewhere cannot take its place.
    if (search.onlyDirectory.empty() && BareNameSearchIsSafe(search.libraryPath))
        return fileName;
    return {};
}

} // namespace links
