// rt417-sim ended by SIGINT or SIGTERM: it stops between two requests and exits as a run that
// went well, with what it confirmed in its state file.

#include "protocol/ModuleCommands.h"
#include "sim/StateFile.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/UdpFrameClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The program's standard output up to its "udp" line's port, 0 when it never came.
uint16_t ReadUdpPort(int fd) {
    std::string out;
    char chunk[256];
    // With no "udp " yet, the inner find gives npos, and a search from npos finds nothing, so the
    // loop reads on. Waiting for the newline after it keeps a port split over two reads, such as
    // "40" and then "17", from being taken as 40.
    while (out.find('\n', out.find("udp ")) == std::string::npos) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 10000) <= 0) {
            return 0;
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return 0;
        }
        out.append(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t at = out.find("udp 127.0.0.1 ");
    // The prefix is 14 characters long, so the substring starts at the port's first digit; stoi
    // stops at the line's end.
    return at == std::string::npos ? 0 : static_cast<uint16_t>(std::stoi(out.substr(at + 14)));
}

TEST(SimulatorProgram, AStopSignalSavesTheStateAndEndsWell) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const testsupport::ScratchDirectory directory;
        const std::string state = directory.PathOf("state.txt");
        const std::string program = std::string(RT417_BIN_DIR) + "/rt417-sim";
        std::vector<std::string> args = {program, "--udp-port", "0", "--state", state};
        std::vector<char*> argv;
        // argv borrows the characters of args, so args must stay unchanged until the spawn, and
        // posix_spawn needs the null pointer at the end.
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);

        // The parent's write end is closed by now, so a program that dies early gives end of file
        // and port 0 instead of a wait for the time-out.
        const uint16_t port = ReadUdpPort(out[0]);
        EXPECT_NE(port, 0);
        if (port != 0) {
            // Serving: a register written now must be in the state file after the stop.
            testsupport::UdpFrameClient client(port);
            protocol::RequestFrame write;
            write.address = 1;
            write.sequence = 1;
            write.command = protocol::kCmdRegisterWrite;
            write.d = {0, 63, 63, 9, 9};
            EXPECT_TRUE(client.Exchange(write, 5000));
        }
        ::kill(pid, signal);
        // The state file may be read only once the process has ended, for the save belongs to its
        // shutdown.
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ::close(out[0]);
        // WIFEXITED tells a return of 0 from a death by the signal itself, which a program without
        // a handler would suffer.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "signal " << signal;
        sim::RegisterFile registers{};
        std::string error;
        EXPECT_EQ(sim::LoadStateFile(state, registers, error), sim::StateLoad::Loaded) << error;
        // The whole register set is compared, so a change outside register 63 fails the test too.
        sim::RegisterFile expected = sim::FactoryRegisters();
        expected[63] = 9;
        EXPECT_EQ(registers, expected);
    }
}

} // namespace
