// rt417 --help and --version: answered on standard output with status 0, starting nothing.

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Runs a copy of the program from a scratch folder once per option spelling, through the shell,
// and checks how its output begins, its exit status and that no settings file appeared in that
// folder.
TEST(StartOptions, HelpAndVersionStartNoWindowAndWriteNoSettings) {
    testsupport::ScratchDirectory dir;
    const std::string program = dir.PathOf("rt417");
    std::filesystem::copy_file(RT417_PROGRAM, program);
    const struct {
        const char* arg;
        const char* start;
    } cases[] = {
        {"--help", "Použití: rt417 [VOLBY]\n"},
        {"-h", "Použití: rt417 [VOLBY]\n"},
        {"--version", "rt417 "},
        {"-V", "rt417 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arg);
        // No display at all: answering must not need one.
        const std::string command =
            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + program + " " + c.arg;
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char chunk[4096];
        // Reads until end of file before pclose, since closing the pipe early could end a child
        // that is still writing with SIGPIPE.
        for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
            out.append(chunk, got);
        }
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // rfind from position 0 can match only at the very start, so "rt417 " accepts whatever
        // version text follows.
        EXPECT_EQ(out.rfind(c.start, 0), 0u) << out;
        EXPECT_FALSE(std::filesystem::exists(dir.PathOf("W_rt417.ini")));
    }
}

} // namespace
