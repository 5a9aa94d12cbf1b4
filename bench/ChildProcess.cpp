/*
 * Starts a program with its standard output and error joined in one pipe, and takes the closing of
 * that pipe as the sign that the child is ending. RunChild first drains the pipe, then polls for
 * the exit status; when either stage fails or runs out of time, one shared path kills and collects
 * the child. Draining comes first because a child facing a full pipe would block in its write and
 * never end.
 */
#include "bench/ChildProcess.h"

#include "bench/Figure.h"
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace bench {

namespace {

// How long a child whose output has closed may still take to end.
constexpr int64_t kExitGraceNs = 1'000'000'000;

// "LANG=C" gives "LANG"; an entry without '=' is returned whole, since substr accepts npos as a
// length.
std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// This process's environment with the given entries replacing those of the same name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& overrides) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        bool replaced = false;
        for (const std::string& override : overrides) {
            replaced = replaced || NameOf(override) == NameOf(text);
        }
        if (!replaced) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), overrides.begin(), overrides.end());
    return merged;
}

// The argv or envp form: pointers into texts that outlive it, and a final null.
std::vector<char*> PointerArray(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        // Points into the string's own buffer, so the texts must not be changed or resized while
        // the array is in use.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// Reads the child's output until it closes or the deadline passes; true when it closed.
bool ReadUntilClosed(int fd, int64_t deadlineNs, std::string& output) {
    char buffer[4096];
    for (;;) {
        const int64_t leftNs = deadlineNs - MonotonicNanoseconds();
        if (leftNs <= 0) {
            return false;
        }
        pollfd readable{fd, POLLIN, 0};
        // Rounds up to whole milliseconds: with 500,000 ns left the wait is 0 + 1 = 1 ms, where a
        // plain division would give 0 and spin until the deadline.
        const int ready = ::poll(&readable, 1, static_cast<int>(leftNs / 1000000 + 1));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // A time-out or an interrupted wait goes back to the deadline check at the top of the
        // loop.
        if (ready <= 0) {
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            return true;
        }
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
        } else if (errno != EINTR) {
            return false;
        }
    }
}

// Collects the child's exit status and use of resources once it has ended; false when it is
// still running at the deadline (its output may close before it ends).
bool ReapBy(pid_t pid, int64_t deadlineNs, int& status, rusage& usage) {
    for (;;) {
        // WNOHANG makes wait4 return 0 while the child still runs, which falls through to the
        // deadline check and a short sleep.
        const pid_t reaped = ::wait4(pid, &status, WNOHANG, &usage);
        if (reaped == pid) {
            return true;
        }
        if (reaped < 0 && errno != EINTR) {
            return false;
        }
        if (MonotonicNanoseconds() >= deadlineNs) {
            return false;
        }
        ::usleep(200);
    }
}

} // namespace

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& environment, std::chrono::milliseconds limit) {
    ChildRun run;
    int ends[2];
    // With O_CLOEXEC the child loses both original ends at exec; the copies made by dup2 don't
    // inherit the flag and stay open as its output.
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.error = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    platform::FileDescriptor readEnd(ends[0]);
    platform::FileDescriptor writeEnd(ends[1]);
    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), writeEnd.Get(), STDERR_FILENO);

    std::vector<std::string> argTexts = args;
    std::vector<std::string> envTexts = MergedEnvironment(environment);
    const std::vector<char*> argv = PointerArray(argTexts);
    const std::vector<char*> envp = PointerArray(envTexts);

    pid_t pid = 0;
    run.startNs = MonotonicNanoseconds();
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), actions.Get(), nullptr, argv.data(), envp.data());
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (spawned != 0) {
        run.error = "cannot start " + program + ": " + std::strerror(spawned);
        return run;
    }
    // While this process held its own write end, the pipe would never report its end and every run
    // would last until the deadline.
    writeEnd.Reset();

    const int64_t deadlineNs =
        run.startNs + std::chrono::duration_cast<std::chrono::nanoseconds>(limit).count();
    const bool closed = ReadUntilClosed(readEnd.Get(), deadlineNs, run.output);
    // Taken before reaping, so the 200 us polling steps don't count in the measured time.
    run.endNs = MonotonicNanoseconds();
    int status = 0;
    rusage usage{};
    // With a limit of 60 s, output closing at 10 s leaves the child until 60 s to end; closing at
    // 59.8 s leaves it until 60.8 s.
    const bool ended =
        closed && ReapBy(pid, std::max(deadlineNs, run.endNs + kExitGraceNs), status, usage);
    if (!ended) {
        ::kill(pid, SIGKILL);
        // SIGKILL can't be caught, so this blocking wait is short; it collects the child so that
        // no zombie remains.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.error = program + " did not end in time and was killed";
        return run;
    }
    run.peakRssKb = usage.ru_maxrss;
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -1;
    if (!run.exited) {
        run.error = program + " ended by signal " + std::to_string(WTERMSIG(status));
    }
    return run;
}

} // namespace bench
