#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What the program prints about a bad state file: the offending line, escaped.
TEST(StateFileMessage, TheProgramPrintsABadStateFileLineEscaped) {
    const testsupport::ScratchDirectory directory;
    const std::string state = directory.PathOf("state.txt");
    std::ofstream(state) << "rt417-sim registers 1\n63 \x1b[2J\x1b]2;x\x07\n";
    const std::string command =
        std::string(RT417_BIN_DIR) + "/rt417-sim --udp-port 0 --state " + state + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 256> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
        output += chunk.data();
    }
    const int status = ::pclose(pipe);
    // A state file that cannot be used is wrong usage, as a bad option is.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
    EXPECT_NE(output.find("63 \\x1b[2J\\x1b]2;x\\x07"), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_EQ(output.find('\x07'), std::string::npos);
}

} // namespace
