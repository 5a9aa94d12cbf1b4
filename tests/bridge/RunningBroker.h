#pragma once
// A real mosquitto broker for tests: a child process listening on 127.0.0.1 at a free port,
// anonymous, without persistence. It can be stopped and started again on the same port. With
// TLS files it listens on a second free port with TLS as well (the plain port stays, for
// subscribers that watch what comes through). Without anonymous access it lets nobody in (it
// knows no user). Its log is kept for tests that look at how a client left.

#include <optional>
#include <string>
#include <sys/types.h>

struct BrokerTlsFiles {
    std::string caFile;
    std::string certFile;
    std::string keyFile;
};

class RunningBroker {
public:
    explicit RunningBroker(const std::optional<BrokerTlsFiles>& tls = std::nullopt,
                           bool anonymous = true);
    ~RunningBroker();
    RunningBroker(const RunningBroker&) = delete;
    RunningBroker& operator=(const RunningBroker&) = delete;

    // Listening; otherwise Error() says why not.
    bool Ok() const { return pid_ > 0; }
    const std::string& Error() const { return error_; }
    int Port() const { return port_; }
    int TlsPort() const { return tlsPort_; } // 0 without TLS

    void Stop();
    bool Start();
    // What the broker logged so far.
    std::string Log() const;

private:
    std::string directory_;
    std::string configFile_;
    std::string logFile_;
    int port_ = 0;
    int tlsPort_ = 0;
    pid_t pid_ = -1;
    std::string error_;
};

// A port on 127.0.0.1 that nobody listens on at the moment of the call.
int FreeLocalPort();

// Whether something accepts TCP connections on 127.0.0.1:port.
bool Listening(int port);
