#pragma once
// Where a link driver library is loaded from.
//
// Search order: the executable's directory, then ../lib/rt417/ beside it (the installed
// layout), then each absolute entry of the library search path (LD_LIBRARY_PATH). The first
// existing file is the one loaded, even if loading it then fails. Only when none exists is the
// bare file name handed to the system loader, which then looks in its cache and the system
// directories. The current directory is never searched: empty and relative entries of the
// search path are skipped, and the bare-name step is left out altogether while the search
// path holds such an entry, because the loader would take it as the current directory. The
// loader reads LD_LIBRARY_PATH once at start; the tool never changes its environment, so the
// value read at each search is the one the loader uses.

#include <string>
#include <vector>

namespace links {

struct LibrarySearch {
    // When not empty, the one folder searched; nothing else is tried (tests use this).
    std::string onlyDirectory;
    // The running executable's directory; empty when it cannot be told.
    std::string executableDirectory;
    // The library search path as the loader saw it (colon-separated).
    std::string libraryPath;
};

// The search of this process: the executable's directory and LD_LIBRARY_PATH, and the folder
// set by LinkSetLibraryDirectory.
LibrarySearch ProcessLibrarySearch(const std::string& onlyDirectory);

// The absolute paths tried for fileName, in order.
std::vector<std::string> LibraryCandidates(const std::string& fileName,
                                           const LibrarySearch& search);

// What to load: the first candidate that exists, else the bare file name when the system's
// search by name cannot reach the current directory, else empty (nothing to load).
std::string LocateLibrary(const std::string& fileName, const LibrarySearch& search);

} // namespace links
