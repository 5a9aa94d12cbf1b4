/*
 * Checks that the reported directory is the build folder holding this test program, without a
 * trailing slash, so that "/name" can be appended.
 */
#include "platform/ExecutableDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExecutableDirectory, IsTheFolderOfThisTestProgram) {
    const std::string directory = platform::ExecutableDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_NE(directory.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(directory, RT417_TEST_BINARY_DIR));
    EXPECT_TRUE(std::filesystem::exists(directory + "/rt417_platform_tests"));
}

} // namespace
