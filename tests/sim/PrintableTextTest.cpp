#include "sim/PrintableText.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(PrintableText, EscapesEveryByteThatCouldActOnATerminal) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"63 9 # plain", "63 9 # plain"},
        {"Připojení ☺ 𝄞", "Připojení ☺ 𝄞"},                        // well-formed UTF-8 stays
        {"\x1b]2;pwned\x07\x1b[2J", "\\x1b]2;pwned\\x07\\x1b[2J"}, // OSC title, clear screen
        {"a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\xc2\x9b"
         "31m",
         "\\xc2\\x9b31m"}, // C1 CSI in UTF-8
        {"\x9b"
         "31m",
         "\\x9b31m"},                        // C1 CSI as a raw byte
        {"\xc3(", "\\xc3("},                 // a broken sequence
        {"\xc0\xaf", "\\xc0\\xaf"},          // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"}, // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},          // cut short at the end
        {"C:\\x1b", "C:\\\\x1b"},            // a backslash cannot fake an escape
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::Printable(c.text), c.shown) << c.shown;
    }
}

// What the program prints about a bad state file: the offending line, escaped.
TEST(PrintableText, TheProgramPrintsABadStateFileLineEscaped) {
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
