// The real program under SIGTERM and SIGHUP: it closes as on "Konec" (settings saved), and a
// second signal ends it at once.

#include "platform/Win1250.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 30s;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The signals a process catches, from /proc.
uint64_t CaughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return 0;
}

bool Catches(pid_t pid, int signal) {
    return (CaughtSignals(pid) >> (signal - 1) & 1) != 0;
}

// A copy of the program in a folder of its own, so that its settings file lies beside it there
// and nowhere near the build tree's.
class RunningTool {
public:
    explicit RunningTool(const testsupport::ScratchDirectory& dir) {
        const std::string program = dir.PathOf("rt417");
        std::filesystem::copy_file(RT417_PROGRAM, program);
        std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen"};
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string variable = *entry;
            if (variable.rfind("ASAN_OPTIONS=", 0) == 0) {
                // What the toolkit leaves allocated at exit is not this test's matter: only how
                // the program ends.
                environment.push_back(variable + ":detect_leaks=0");
            } else if (variable.rfind("QT_QPA_PLATFORM=", 0) != 0) {
                environment.push_back(variable);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : environment) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
    }
    ~RunningTool() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits until the program catches both signals: from then on they close it in order.
    bool Ready() const {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until) {
            if (Catches(pid_, SIGTERM) && Catches(pid_, SIGHUP)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // The wait status once the program has ended, or nothing after the patience ran out.
    std::optional<int> End() {
        const auto until = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return status;
            }
            std::this_thread::sleep_for(10ms);
        }
        return std::nullopt;
    }

private:
    pid_t pid_ = -1;
};

const std::string kSettings = platform::Utf8ToWin1250("[Připojení]\nRozhraní=KD-1418\n");

TEST(TerminationSignal, ClosesTheProgramAsKonecDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        testsupport::ScratchDirectory dir;
        std::ofstream(dir.PathOf("W_rt417.ini"), std::ios::binary) << kSettings;
        RunningTool tool(dir);
        ASSERT_GT(tool.Pid(), 0);
        ASSERT_TRUE(tool.Ready());
        ASSERT_EQ(::kill(tool.Pid(), signal), 0);
        const std::optional<int> status = tool.End();
        ASSERT_TRUE(status.has_value()) << "the program did not end";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        // The save at close wrote the entries the file did not have.
        EXPECT_EQ(
            ReadFile(dir.PathOf("W_rt417.ini")),
            platform::Utf8ToWin1250("[Připojení]\nRozhraní=KD-1418\nAdresa=0\nRychlost=9600\n"));
    }
}

TEST(TerminationSignal, ASecondSignalEndsTheProgramAtOnce) {
    testsupport::ScratchDirectory dir;
    std::ofstream(dir.PathOf("W_rt417.ini"), std::ios::binary) << kSettings;
    RunningTool tool(dir);
    ASSERT_GT(tool.Pid(), 0);
    ASSERT_TRUE(tool.Ready());
    // Two different signals are never merged into one: the second finds the first taken.
    ASSERT_EQ(::kill(tool.Pid(), SIGHUP), 0);
    ASSERT_EQ(::kill(tool.Pid(), SIGTERM), 0);
    const std::optional<int> status = tool.End();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "exited with " << WEXITSTATUS(*status);
    EXPECT_TRUE(WTERMSIG(*status) == SIGTERM || WTERMSIG(*status) == SIGHUP);
}

} // namespace
