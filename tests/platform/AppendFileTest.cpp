// Appending lines to a file a crash may have torn.

#include "platform/AppendFile.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace {

using testsupport::ScratchDirectory;

// A last line counts as torn when the file has bytes and the final one is not a line feed, so an
// empty file is not torn.
TEST(AppendFile, TellsATornLastLine) {
    const struct {
        const char* content;
        bool torn;
    } cases[] = {{"", false}, {"a\n", false}, {"a\nb", true}, {"\n", false}, {"x", true}};
    for (const auto& item : cases) {
        const ScratchDirectory scratch;
        scratch.Write("file", item.content);
        platform::AppendFile file;
        ASSERT_TRUE(file.Open(scratch.PathOf("file"), platform::FileSharing::Group));
        EXPECT_EQ(file.EndsInsideLine(), item.torn) << '"' << item.content << '"';
        // None of the rows is 99 bytes long, so a Size that returned true without storing a result
        // would show.
        std::uint64_t size = 99;
        ASSERT_TRUE(file.Size(size));
        EXPECT_EQ(size, std::string(item.content).size());
    }
}

TEST(AppendFile, WritesLandAtTheEndAfterAnotherWriter) {
    const ScratchDirectory scratch;
    platform::AppendFile file;
    ASSERT_TRUE(file.Open(scratch.PathOf("journal"), platform::FileSharing::Group));
    ASSERT_TRUE(file.Append("first\n"));
    // The temporary stream opens, writes and closes within this statement, so its bytes are in the
    // file before the next Append. That one has to land behind them, not at the offset where the
    // first Append ended.
    std::ofstream(scratch.PathOf("journal"), std::ios::app | std::ios::binary) << "other\n";
    ASSERT_TRUE(file.Append("second\n"));
    ASSERT_TRUE(file.Sync());
    EXPECT_EQ(scratch.Read("journal"), "first\nother\nsecond\n");

    platform::AppendFile moved = std::move(file);
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    // Cleared first, so that EBADF below has to come from the Append on the closed file.
    errno = 0;
    EXPECT_FALSE(moved.Append("late\n"));
    EXPECT_EQ(errno, EBADF);
}

TEST(AppendFile, AFileThatCannotBeOpenedSaysWhy) {
    const ScratchDirectory scratch;
    platform::AppendFile file;
    errno = 0;
    EXPECT_FALSE(file.Open(scratch.PathOf("no/such/folder/file"), platform::FileSharing::Group));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
