// The service as systemd and an operator see it: readiness and the watchdog over the notify
// socket, priorities in the journal, and the bridge's own state topic.

#include "tests/bridge/BridgeFixture.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The other end of NOTIFY_SOCKET: a datagram socket that keeps what the service sends.
class NotifySocket {
public:
    // Binding creates the socket file, so this object has to exist before the service that sends
    // to it starts. A path longer than sun_path is cut; the zeroed address keeps its terminator.
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~NotifySocket() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool Ok() const { return ok_; }

    // Every message that came within the limit, until one holds text.
    std::vector<std::string> Until(const std::string& text, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // The receive gives up after 50 ms, so a silent service cannot hold the loop much
            // beyond the limit.
            timeval wait{0, 50000};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buffer[512];
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got > 0) {
                // A datagram arrives whole in one receive, so each element is one message as sent.
                received_.emplace_back(buffer, static_cast<std::size_t>(got));
                if (received_.back().find(text) != std::string::npos) {
                    break;
                }
            }
        }
        // The whole history since construction, not just this call's messages: counts made on the
        // result are running totals.
        return received_;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool ok_ = false;
    std::vector<std::string> received_;
};

// Counts messages, not occurrences: one that holds the text twice adds 1.
std::size_t Holding(const std::vector<std::string>& messages, const std::string& text) {
    std::size_t n = 0;
    for (const std::string& m : messages) {
        n += m.find(text) != std::string::npos;
    }
    return n;
}

// Follows one process through start, watchdog, reload and stop on a single socket; because Until
// accumulates, each expected count includes the earlier phases.
TEST_F(BridgeProcessTest, TellsSystemdItIsReadyAndFeedsTheWatchdogWhilePolling) {
    NotifySocket systemd((dir_ / "notify").string());
    ASSERT_TRUE(systemd.Ok());
    Subscriber dashboard(broker_.Port(), "rt417/#");
    StartBridge(Config(), {"NOTIFY_SOCKET=" + (dir_ / "notify").string(), "WATCHDOG_USEC=1000000"});
    auto messages = systemd.Until("READY=1", 5s);
    ASSERT_EQ(Holding(messages, "READY=1"), 1u) << Log();
    // Ready only once the broker let it in.
    EXPECT_NE(Log().find("connected to"), std::string::npos) << Log();
    // No message is expected to hold "never", so this collects for the full 1.5 s instead of
    // stopping at a match.
    messages = systemd.Until("never", 1500ms);
    EXPECT_GE(Holding(messages, "WATCHDOG=1"), 3u) << Log();

    ::kill(bridge_->Pid(), SIGHUP);
    messages = systemd.Until("never", 1s);
    EXPECT_EQ(Holding(messages, "RELOADING=1"), 1u);
    // One from the start and one after the reload.
    EXPECT_EQ(Holding(messages, "READY=1"), 2u);
    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
    // Signal returns after the process has ended, but its last datagram still waits in the
    // socket's queue.
    EXPECT_EQ(Holding(systemd.Until("STOPPING=1", 1s), "STOPPING=1"), 1u);
}

TEST_F(BridgeProcessTest, LinesCarryTheirPriorityInTheJournal) {
    // The journal is the bridge's standard error: JOURNAL_STREAM names that file.
    const std::string output = (dir_ / "bridge.log").string();
    // The file has to exist before the start, since its device and inode numbers go into the
    // environment. BridgeProcess opens it with O_TRUNC, which empties it but keeps the inode, so
    // the numbers still match.
    std::ofstream(output).close();
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    const std::string stream = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    json config = Config(100);
    StartBridge(config, {"JOURNAL_STREAM=" + stream});
    Readdress(9); // m3 goes silent: a warning
    // The prefixes are syslog priorities: 4 is a warning, 6 is information.
    ASSERT_TRUE(WaitForLog("<4>bus line1: module m3 (address 3) offline", 5s)) << Log();
    EXPECT_NE(Log().find("<6>started: site test"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("rt417-bridge: "), std::string::npos) << Log();

    // Elsewhere the lines are plain.
    StartBridge(config, {"JOURNAL_STREAM=1:2"});
    // 1:2 is not the log file's device and inode, so the name prefix takes the place of the
    // priority. The log was emptied at this start, so no <6> from the first run can remain.
    ASSERT_TRUE(WaitForLog("rt417-bridge: started", 5s)) << Log();
    EXPECT_EQ(Log().find("<6>"), std::string::npos) << Log();
}

// Compares the counters of a running bridge with those it leaves behind, under a prefix that
// itself contains a slash.
TEST_F(BridgeProcessTest, StateTopicCountsWhileRunningAndAtTheEnd) {
    json config = Config();
    config["state_interval"] = 1000;
    config["topic_prefix"] = "plant/rt";
    Subscriber dashboard(broker_.Port(), "plant/rt/test/#");
    StartBridge(config);
    const std::string state = "plant/rt/test/state";
    // With an interval of 1000 ms, three messages fit well within the 5 s.
    ASSERT_TRUE(dashboard.messages.WaitFor(state, 3, 5s)) << Log();
    const json running = json::parse(dashboard.messages.On(state).back().payload);
    EXPECT_EQ(running["state"], "running");
    EXPECT_EQ(running["modules"], 3);
    EXPECT_EQ(running["modules_online"], 3);
    EXPECT_GT(running["polls"].get<int>(), 0);
    EXPECT_EQ(running["failed"], 0);
    EXPECT_TRUE(running.contains("dropped"));
    EXPECT_TRUE(running.contains("behind"));
    const json health =
        json::parse(dashboard.messages.On("plant/rt/test/m1/health").back().payload);
    EXPECT_EQ(health["online"], true);
    EXPECT_TRUE(health["last_good_poll"].is_string());
    EXPECT_EQ(health["failing"], json::array());
    dashboard.Send("plant/rt/test/m1/outputs/3/set", "ON");
    ASSERT_TRUE(
        dashboard.messages.WaitForContaining("plant/rt/test/m1/outputs", "\"DOUT3\":true", 5s))
        << Log();
    // Switching output 3 alone sets bit 3: 1 << 3 = 0x08, the other outputs still being 0.
    EXPECT_EQ(module_->WrittenOutputs(), 0x08);

    EXPECT_EQ(bridge_->Signal(SIGTERM), 0) << Log();
    // Subscribed after the bridge has ended, so what arrives can only be the message the broker
    // retained.
    Subscriber late(broker_.Port(), state);
    ASSERT_TRUE(late.messages.WaitFor(state, 1, 5s));
    const json stopped = json::parse(late.messages.On(state).back().payload);
    EXPECT_EQ(stopped["state"], "stopped");
    // The single output command sent above.
    EXPECT_EQ(stopped["commands"], 1);
    // At least as many, since polling went on between the sample and the stop.
    EXPECT_GE(stopped["polls"].get<int>(), running["polls"].get<int>());
}

} // namespace
