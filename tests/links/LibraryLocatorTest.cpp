/*
 * Checks the order in which LibraryCandidates lists paths for a library file and which of them
 * LocateLibrary picks. The fixture builds a scratch tree and sets only the executable's folder; a
 * test then adds a search path, an exclusive directory or files, and compares the results as exact
 * strings. What is on disk at the moment of the call decides the answer, so the order of steps
 * inside a test matters.
 */
#include "links/LibraryLocator.h"

#include "tests/links/FixtureCopy.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

const std::string kFile = "LKN1418.DLL";

// A tree: <root>/bin (the executable's folder), <root>/lib/rt417, <root>/path (a search path
// entry) and <root>/cwd (made the current directory by the tests that need it).
class Locator : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"bin", "lib/rt417", "path", "cwd"})
            std::filesystem::create_directories(Dir(dir));
        search.executableDirectory = Dir("bin");
    }
    std::string Dir(const std::string& name) const { return root.Path() + "/" + name; }
    // The returned path has no ".." in it. It therefore equals the candidate for bin or path, but
    // not the one for lib/rt417, which is spelled through bin/../lib and has to be written out in
    // the expectation.
    std::string Put(const std::string& dir) const {
        const std::string path = Dir(dir) + "/" + kFile;
        std::ofstream(path) << "x";
        return path;
    }

    testsupport::ScratchDirectory root;
    links::LibrarySearch search;
};

TEST_F(Locator, ExecutableFolderComesFirstThenLibRt417ThenSearchPath) {
    search.libraryPath = Dir("path");
    EXPECT_EQ(
        links::LibraryCandidates(kFile, search),
        (std::vector<std::string>{Dir("bin") + "/" + kFile, Dir("bin") + "/../lib/rt417/" + kFile,
                                  Dir("path") + "/" + kFile}));
    // Files are added from the lowest priority to the highest, so each new one must displace the
    // previous answer. Starting with bin would leave the same answer standing throughout and prove
    // nothing.
    const std::string inPath = Put("path");
    EXPECT_EQ(links::LocateLibrary(kFile, search), inPath);
    Put("lib/rt417");
    EXPECT_EQ(links::LocateLibrary(kFile, search), Dir("bin") + "/../lib/rt417/" + kFile);
    const std::string beside = Put("bin");
    EXPECT_EQ(links::LocateLibrary(kFile, search), beside);
}

TEST_F(Locator, NotFoundFallsBackToTheBareNameOnlyWhenTheCurrentDirectoryIsOutOfReach) {
    const struct {
        std::string libraryPath;
        bool bareName;
    } cases[] = {
        {"", true},
        {"/usr/lib/x:" + Dir("path"), true},
        {":" + Dir("path"), false}, // an empty entry is the current directory to the loader
        {Dir("path") + ":", false},
        {Dir("path") + "::/usr/lib", false},
        {".", false},
        {"cwd", false},
    };
    // No file exists in any of these cases, so each one is a miss. Relative entries count like
    // empty ones: "cwd" gives "", while two absolute entries give the bare name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.libraryPath);
        search.libraryPath = c.libraryPath;
        EXPECT_EQ(links::LocateLibrary(kFile, search), c.bareName ? kFile : "");
    }
}

TEST_F(Locator, NeverTakesAFileFromTheCurrentDirectory) {
    Put("cwd");
    // The current directory belongs to the whole process, so it is changed only around the two
    // calls and restored before anything is checked.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(Dir("cwd"));
    search.libraryPath = ".:cwd::" + Dir("path");
    search.executableDirectory = "bin"; // relative: not to be trusted either
    const auto candidates = links::LibraryCandidates(kFile, search);
    const std::string located = links::LocateLibrary(kFile, search);
    std::filesystem::current_path(previous);

    // Of the four entries in ".:cwd::<root>/path" only the absolute one survives, and the relative
    // executable folder adds nothing. That one folder holds no file, so the location is empty.
    EXPECT_EQ(candidates, std::vector<std::string>{Dir("path") + "/" + kFile});
    EXPECT_EQ(located, "");
}

TEST_F(Locator, OnlyDirectoryIsTheWholeSearch) {
    Put("bin");
    search.onlyDirectory = Dir("path");
    // The copy in bin is ignored and the bare name is not offered either, although no relative
    // entry is present.
    EXPECT_EQ(links::LocateLibrary(kFile, search), "");
    const std::string there = Put("path");
    EXPECT_EQ(links::LocateLibrary(kFile, search), there);
}

TEST_F(Locator, AFolderOfTheLibrarysNameIsNotALibrary) {
    // The folder occupies the first candidate's path, so a test for mere existence would stop here
    // instead of going on to lib/rt417.
    std::filesystem::create_directories(Dir("bin") + "/" + kFile);
    Put("lib/rt417");
    EXPECT_EQ(links::LocateLibrary(kFile, search), Dir("bin") + "/../lib/rt417/" + kFile);
}

} // namespace
