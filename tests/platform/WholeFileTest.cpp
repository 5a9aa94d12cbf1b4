// Replacing a file as a whole, on every system; the full disk and the folder closed to new files
// are IniFile's tests on Linux.

#include "platform/WholeFile.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace {

using testsupport::ScratchDirectory;

// The old content has 21 bytes and the new one 4, so writing over the start without shortening the
// file would leave a tail. The list of names shows that no temporary file stays behind, and the
// empty content that a missing file is created even with nothing to write.
TEST(WholeFile, TheNewContentReplacesTheOldAndNothingIsLeftBeside) {
    const ScratchDirectory scratch;
    scratch.Write("settings.ini", "a longer old content\n");
    ASSERT_TRUE(platform::ReplaceWholeFile(scratch.PathOf("settings.ini"), "new\n"));
    ASSERT_TRUE(platform::ReplaceWholeFile(scratch.PathOf("fresh.ini"), ""));
    EXPECT_EQ(scratch.Read("settings.ini"), "new\n");
    EXPECT_EQ(scratch.Read("fresh.ini"), "");
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"fresh.ini", "settings.ini"}));
}

TEST(WholeFile, RefusalsSayWhyAndChangeNothing) {
    const ScratchDirectory scratch;
    scratch.Write("kept", "kept\n");
    // Permission bits do not stop root from writing, so the refusal expected below cannot rest on
    // the system's own check alone.
    std::filesystem::permissions(scratch.PathOf("kept"), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    std::filesystem::create_directory(scratch.PathOf("folder"));
    const struct {
        const char* name;
        int error;
    } cases[] = {
        {"kept", EACCES},         // write-protected on purpose, even for root
        {"folder", EISDIR},       // a folder in the file's place
        {"missing/file", ENOENT}, // no such folder
    };
    for (const auto& item : cases) {
        // The error argument is optional, as the test above shows. It starts at 0 in each round,
        // so the code compared belongs to this case.
        int error = 0;
        EXPECT_FALSE(platform::ReplaceWholeFile(scratch.PathOf(item.name), "new\n", &error))
            << item.name;
        EXPECT_EQ(error, item.error) << item.name;
    }
    EXPECT_EQ(scratch.Read("kept"), "kept\n");
    EXPECT_EQ(scratch.Names(), (std::vector<std::string>{"folder", "kept"}));
    // Windows will not delete a read-only file with its folder.
    std::filesystem::permissions(scratch.PathOf("kept"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

TEST(WholeFile, ALinkIsFollowedAndKept) {
    const ScratchDirectory scratch;
    scratch.Write("real.ini", "old\n");
    std::error_code error;
    // The relative target is resolved from the link's own folder, not the working directory.
    // Windows may refuse to create links without a special right, hence the skip.
    std::filesystem::create_symlink("real.ini", scratch.PathOf("link.ini"), error);
    if (error) {
        GTEST_SKIP() << "no symbolic links here: " << error.message();
    }
    ASSERT_TRUE(platform::ReplaceWholeFile(scratch.PathOf("link.ini"), "new\n"));
    // Renaming a new file over the link's path would turn the link into a plain file; the content
    // has to go to its target.
    EXPECT_TRUE(std::filesystem::is_symlink(scratch.PathOf("link.ini")));
    EXPECT_EQ(scratch.Read("real.ini"), "new\n");
    std::string bytes;
    EXPECT_EQ(platform::ReadWholeFile(scratch.PathOf("link.ini"), bytes),
              platform::ReadOutcome::Read);
    EXPECT_EQ(bytes, "new\n");
}

} // namespace
