/*
 * Checks how a list of arguments becomes the simulator's options. Parsing either succeeds and
 * fills the result, or fails and leaves a message for the user; doubtful but usable input succeeds
 * with a warning. The tests cover the defaults, both ways of writing a value, the limits of the
 * accepted values, the description of several modules on one bus, and the help text.
 */
#include "sim/CommandLine.h"

#include <gtest/gtest.h>

namespace {

// Lets the tests write the arguments as a braced list. The program's name is not part of it: an
// empty list gives the defaults, and a stray word is refused.
bool Parse(std::vector<std::string> args, sim::CommandLine& out, std::string& error) {
    return sim::ParseCommandLine(args, out, error);
}

TEST(CommandLine, DefaultsServeUdpOnLoopbackPort5000) {
    sim::CommandLine c;
    std::string error;
    ASSERT_TRUE(Parse({}, c, error)) << error;
    EXPECT_TRUE(c.options.udp);
    EXPECT_EQ(c.options.udpAddress, "127.0.0.1");
    EXPECT_EQ(c.options.udpPort, 5000);
    EXPECT_FALSE(c.options.pty);
    EXPECT_FALSE(c.options.faults.drop.Active());
}

// Options are written as on Linux on every system: a value starting with a slash (an absolute
// path) is a value, never a Windows-style option.
TEST(CommandLine, AValueStartingWithASlashIsAValue) {
    sim::CommandLine c;
    std::string error;
    ASSERT_TRUE(Parse({"--state", "/var/lib/rt417/state.txt", "--udp-port", "0"}, c, error))
        << error;
    EXPECT_EQ(c.options.stateFile, "/var/lib/rt417/state.txt");
    // The Windows spelling is not taken as another form of --udp-port; the parse fails.
    EXPECT_FALSE(Parse({"/udp-port", "0"}, c, error));
}

TEST(CommandLine, TakesEveryOption) {
    sim::CommandLine c;
    std::string error;
    // Mixes the two ways of giving a value, as the next argument and after an equals sign; both
    // must lead to the same fields.
    ASSERT_TRUE(Parse({"--udp-port",
                       "0",
                       "--pty-link=/tmp/x",
                       "--state",
                       "s.txt",
                       "--drop",
                       "0.05",
                       "--late=every:7",
                       "--bad-crc",
                       "1",
                       "--wrong-seq",
                       "0.5",
                       "--wrong-addr",
                       "every:3",
                       "--late-ms",
                       "40",
                       "--seed",
                       "9",
                       "-v",
                       "--line-time",
                       "--turnaround",
                       "12"},
                      c, error))
        << error;
    EXPECT_EQ(c.options.udpPort, 0);
    // --pty was not given: --pty-link alone turns the pseudo-terminal on. That also makes
    // --line-time acceptable here, which is refused when there is no serial line.
    EXPECT_TRUE(c.options.pty);
    EXPECT_EQ(c.options.ptyLink, "/tmp/x");
    EXPECT_EQ(c.options.stateFile, "s.txt");
    // A fault rate is either a probability or a count: 0.05 sets probability, while every:7 sets
    // everyNth to 7.
    EXPECT_DOUBLE_EQ(c.options.faults.drop.probability, 0.05);
    EXPECT_EQ(c.options.faults.late.everyNth, 7u);
    EXPECT_DOUBLE_EQ(c.options.faults.badCrc.probability, 1.0);
    EXPECT_DOUBLE_EQ(c.options.faults.wrongSequence.probability, 0.5);
    EXPECT_EQ(c.options.faults.wrongAddress.everyNth, 3u);
    EXPECT_EQ(c.options.faults.lateMilliseconds, 40u);
    EXPECT_EQ(c.options.faults.seed, 9u);
    EXPECT_TRUE(c.verbose);
    EXPECT_TRUE(c.options.lineTime);
    EXPECT_EQ(c.options.turnaround, std::chrono::milliseconds(12));
}

TEST(CommandLine, RefusesBadInputWithAMessage) {
    // Several rows sit just outside a limit: 65536 is one above the highest port, and every:0
    // would name no request. --no-udp by itself leaves no line to serve, --pty takes no value, and
    // a blank path is refused like an empty one. The --turnaround rows include --pty so that only
    // the number can be at fault.
    const std::vector<std::vector<std::string>> cases = {
        {"--udp-port", "65536"},
        {"--udp-port"},
        {"--udp-port", "-1"},
        {"--drop", "2"},
        {"--late", "every:0"},
        {"--late-ms", "x"},
        {"--bogus"},
        {"--no-udp"},
        {"--pty=yes"},
        {"--udp-bind", ""},
        {"--state", ""},
        {"--pty-link", " "},
        {"--drop", ""},
        {"--seed", ""},
        {"--line-time"}, // only a serial line has a line's time
        {"--pty", "--turnaround", "1001"},
        {"--pty", "--turnaround", ""},
        {"stray"},
    };
    for (const auto& args : cases) {
        sim::CommandLine c;
        std::string error;
        EXPECT_FALSE(Parse(args, c, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(CommandLine, ModulesOfABus) {
    sim::CommandLine c;
    std::string error;
    ASSERT_TRUE(Parse(
        {"--module", "7", "--module=200,baud=600", "--module", "3,baud=115200,state=/tmp/a,b"}, c,
        error))
        << error;
    // Each --module adds one module, in the order of the arguments.
    ASSERT_EQ(c.options.modules.size(), 3u);
    EXPECT_EQ(c.options.modules[0].address, 7);
    // Without baud= the index stays unset, which differs from index 0, a real choice.
    EXPECT_FALSE(c.options.modules[0].baudIndex.has_value());
    EXPECT_TRUE(c.options.modules[0].stateFile.empty());
    EXPECT_EQ(c.options.modules[1].address, 200);
    // The text names a rate but the option stores its index: 600 becomes 0 and 115200 becomes 8. A
    // rate that is not in the list, such as 9601 below, is refused instead of rounded.
    EXPECT_EQ(c.options.modules[1].baudIndex, 0);
    EXPECT_EQ(c.options.modules[2].baudIndex, 8);
    // state= takes everything after it, commas included, so it has to be the last part of a
    // module's text.
    EXPECT_EQ(c.options.modules[2].stateFile, "/tmp/a,b"); // the rest of the text

    // Besides malformed numbers and unknown or empty parts, two combinations are refused: two
    // modules sharing one state file, and the general --state together with --module.
    const std::vector<std::vector<std::string>> refused = {
        {"--module", "256"},
        {"--module", ""},
        {"--module", "1,baud=9601"},
        {"--module", "1,baud="},
        {"--module", "1,speed=9600"},
        {"--module", "1,state="},
        {"--module", "1,"},
        {"--module", "x1"},
        {"--module", "1,state=s", "--module", "2,state=s"},
        {"--state", "s", "--module", "1"},
    };
    for (const auto& args : refused) {
        sim::CommandLine bad;
        EXPECT_FALSE(Parse(args, bad, error)) << args[1];
        EXPECT_FALSE(error.empty()) << args[1];
    }
}

TEST(CommandLine, TwoModulesAtOneAddressAreWarnedOfOverUdp) {
    sim::CommandLine c;
    std::string error;
    // --version is reported through a flag in the result, and the parse itself succeeds.
    ASSERT_TRUE(Parse({"--module", "1,baud=19200", "--module", "1", "--version"}, c, error));
    EXPECT_TRUE(c.version);
    ASSERT_TRUE(Parse({"--module", "1,baud=19200", "--module", "1"}, c, error)) << error;
    // Two modules at one address are allowed but warned of, and giving them different baud rates
    // does not prevent the warning while UDP is on.
    ASSERT_EQ(c.warnings.size(), 1u);
    EXPECT_NE(c.warnings[0].find("only the first of them answers"), std::string::npos);
    // The same pair served only on a pseudo-terminal brings no warning. As c still holds the
    // warning of the parse before, this also shows that each parse starts with an empty list.
    ASSERT_TRUE(Parse({"--module", "1,baud=19200", "--module", "1", "--no-udp", "--pty"}, c, error))
        << error;
    EXPECT_TRUE(c.warnings.empty());
}

TEST(CommandLine, HelpNamesEveryOption) {
    const std::string help = sim::HelpText();
    // The list is kept by hand, so a new option has to be added here as well to be checked.
    for (const char* option :
         {"--udp-port", "--udp-bind", "--no-udp", "--pty", "--pty-link", "--state", "--module",
          "--drop", "--late", "--bad-crc", "--wrong-seq", "--wrong-addr", "--late-ms", "--seed",
          "--line-time", "--turnaround", "--verbose", "--help", "--version"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
}

} // namespace
