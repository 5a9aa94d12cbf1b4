/*
 * Runs mosquitto as a child process: the constructor makes a scratch folder, picks ports, writes
 * the configuration and calls Start, which forks and then polls until the ports accept
 * connections. pid_ carries the state, positive while a child is held and -1 otherwise, and both
 * Start and Stop return early on it. Stop leaves the configuration and port numbers alone, which
 * is what lets a later Start come back on the same ports. The destructor stops the child before
 * removing the folder it logs to.
 */
#include "tests/bridge/RunningBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

} // namespace

// Binding to port 0 makes the kernel choose a free port, and getsockname reads back which. The
// number is not reserved once the socket is closed. 0 comes back when either call fails.
int FreeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

bool Listening(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

RunningBroker::RunningBroker(const std::optional<BrokerTlsFiles>& tls, bool anonymous) {
    char pattern[] = "/tmp/rt417-broker-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern has to be a writable array. On
    // failure directory_ stays empty, and the destructor then removes nothing.
    if (::mkdtemp(pattern) == nullptr) {
        error_ = "cannot make a scratch folder";
        return;
    }
    directory_ = pattern;
    port_ = FreeLocalPort();
    configFile_ = directory_ + "/mosquitto.conf";
    logFile_ = directory_ + "/mosquitto.log";
    // Run as root (as in a container), mosquitto would switch to its own user; it stays the
    // user that started it when told so.
    std::ofstream config(configFile_);
    // With per_listener_settings off, the one allow_anonymous line governs the plain and the TLS
    // listener alike.
    config << "per_listener_settings false\n"
           << "allow_anonymous " << (anonymous ? "true" : "false") << "\n"
           << "persistence false\n"
           << "log_dest file " << logFile_ << "\n"
           << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n"
           << (::geteuid() == 0 ? "user root\n" : "") << "listener " << port_ << " 127.0.0.1\n";
    if (tls) {
        // The first port was closed again, so the kernel may offer it a second time; the two
        // listeners need different ones.
        do {
            tlsPort_ = FreeLocalPort();
        } while (tlsPort_ == port_);
        config << "listener " << tlsPort_ << " 127.0.0.1\n"
               << "cafile " << tls->caFile << "\n"
               << "certfile " << tls->certFile << "\n"
               << "keyfile " << tls->keyFile << "\n";
    }
    // Closing flushes the text to the file before the child started below reads it.
    config.close();
    Start();
}

RunningBroker::~RunningBroker() {
    Stop();
    if (!directory_.empty()) {
        std::filesystem::remove_all(directory_);
    }
}

bool RunningBroker::Start() {
    if (pid_ > 0) {
        return true;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its warnings (run as root) are no part of a test's output.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::execlp("mosquitto", "mosquitto", "-c", configFile_.c_str(), nullptr);
        ::_exit(127);
    }
    if (pid < 0) {
        error_ = "cannot start mosquitto";
        return false;
    }
    pid_ = pid;
    // 200 rounds with a 25 ms pause give the broker about 5 seconds.
    for (int i = 0; i < 200; ++i) {
        if (Listening(port_) && (tlsPort_ == 0 || Listening(tlsPort_))) {
            return true;
        }
        int status = 0;
        // WNOHANG yields 0 while the child still runs; getting its pid means it has ended and been
        // reaped. pid_ must then be cleared, or Stop would signal a number the system may have
        // given to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ =
                "mosquitto ended at start (is it installed? port " + std::to_string(port_) + ")";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    error_ = "mosquitto does not listen on port " + std::to_string(port_);
    Stop();
    return false;
}

std::string RunningBroker::Log() const {
    std::ifstream file(logFile_);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void RunningBroker::Stop() {
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    // Blocks until the broker is gone, so that no zombie is left and a following Start does not
    // meet the old process on its ports.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}
