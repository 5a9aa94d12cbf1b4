/*
 * Runs the bridge as a process, from its arguments to its exit status. The configuration is read
 * and checked first; then a check run opens the needed files and ends, while a normal run blocks
 * its signals, starts the bridge and enters one loop. That loop waits briefly for a signal,
 * reloads on SIGHUP, calls the bridge's periodic work and reports to systemd. SIGINT or SIGTERM
 * leaves it, after which the bridge is stopped and its counters are logged.
 */
#include "bridge/Service.h"

#include "bridge/Bridge.h"
#include "bridge/FileChecks.h"
#include "bridge/LinkPort.h"
#include "bridge/LogSink.h"
#include "bridge/SystemdNotify.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <ctime>
#include <sstream>

namespace bridge {

namespace {

// The longest the service's loop waits for a signal before it looks after its periodic work.
constexpr std::chrono::milliseconds kLoopPause{250};

// The counters as one line for the log written at the end; maxLateness is printed as a bare count
// with "us" after it.
std::string Summary(const BridgeCounters& counters) {
    std::ostringstream text;
    text << "polls " << counters.polls.polls << ", failed " << counters.polls.failed << ", behind "
         << counters.polls.behind << ", latest start " << counters.polls.maxLateness.count()
         << " us after due; published " << counters.mqtt.published << ", dropped "
         << counters.mqtt.dropped << ", connections " << counters.mqtt.connections << "; commands "
         << counters.polls.commands << ", refused " << counters.polls.commandsRefused;
    return text.str();
}

} // namespace

// CLI11 reports help and version by throwing too, with exit code 0, so both kinds of ending pass
// through the catch. Its various nonzero codes are folded into 2.
std::optional<int> ParseCommandLine(const std::vector<std::string>& arguments,
                                    CommandLine& commandLine, std::ostream& out,
                                    std::ostream& err) {
    CLI::App app("rt417-bridge: RT-417 modules of one or more buses, published through an MQTT "
                 "broker.",
                 "rt417-bridge");
    app.add_option("-c,--config", commandLine.configFile, "the configuration file (JSON)")
        ->required();
    app.add_flag("--check", commandLine.check,
                 "read the configuration, report what is wrong in it, and end");
    app.set_version_flag("--version", std::string("rt417-bridge ") + RT417_VERSION);
    // CLI11's vector overload of parse takes the arguments last first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : 2;
    }
    return std::nullopt;
}

namespace {

// The configuration of a file, checked as far as it can be without opening anything. Empty
// with a reason when it is not good.
std::optional<BridgeConfig> ReadConfiguration(const std::string& file, std::string& error) {
    ConfigResult loaded = LoadConfig(file);
    if (!loaded.config) {
        error = loaded.error;
        return std::nullopt;
    }
    // CheckLinks gives a reason without the file's name, so it is put in front here; LoadConfig's
    // reason is passed on as it is.
    if (!CheckLinks(*loaded.config, error)) {
        error = file + ": " + error;
        return std::nullopt;
    }
    // The move is spelled out because a member of a local object is not moved from implicitly on
    // return.
    return std::move(loaded.config);
}

} // namespace

int RunService(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    LogSink sink(err, JournalIsStderr());
    const LogHandler log = sink.Handler();
    std::string error;
    // A configuration that cannot be read or is wrong gives 2 here, with or without --check; later
    // failures to open or start give 1.
    const std::optional<BridgeConfig> config = ReadConfiguration(commandLine.configFile, error);
    if (!config) {
        log(LogLevel::Error, error);
        return 2;
    }
    if (commandLine.check) {
        // Every file the service would open is opened now: a good answer means it can start.
        std::string password;
        if (!OpenConfiguredFiles(*config, password, error) || !CheckJournals(*config, error)) {
            log(LogLevel::Error, commandLine.configFile + ": " + error);
            return 1;
        }
        password.assign(password.size(), '\0');
        std::size_t modules = 0;
        for (const BusConfig& bus : config->buses) {
            modules += bus.modules.size();
        }
        out << commandLine.configFile << ": good; site " << config->site << ", "
            << config->buses.size() << " bus(es), " << modules << " module(s)\n";
        return 0;
    }

    // The signals are taken by sigtimedwait below, so they are blocked before any thread
    // exists (threads inherit the mask). A broken connection must not end the process.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const SystemdNotify notify;
    Bridge bridge(*config, MakeLinkPort, log);
    if (!bridge.Start(error)) {
        log(LogLevel::Error, commandLine.configFile + ": " + error);
        return 1;
    }
    log(LogLevel::Info, "started: site " + config->site + ", broker " + config->broker.host + ":" +
                            std::to_string(config->broker.port));
    bool ready = false;
    bool stuckReported = false;
    const auto watchdog = notify.Watchdog();
    auto nextFeed = std::chrono::steady_clock::now();
    int signal = 0;
    for (;;) {
        // tv_nsec must stay below 1000000000, so kLoopPause must stay under one second: 250 ms
        // gives 250000000.
        timespec wait{0, kLoopPause.count() * 1000000};
        // Returns the signal's number, or -1 when the pause runs out; -1 matches no branch below,
        // so the pass goes on to the periodic work.
        signal = sigtimedwait(&signals, nullptr, &wait);
        if (signal == SIGINT || signal == SIGTERM) {
            break;
        }
        if (signal == SIGHUP) {
            notify.Send("RELOADING=1");
            log(LogLevel::Info, "SIGHUP: reading " + commandLine.configFile + " again");
            std::optional<BridgeConfig> next = ReadConfiguration(commandLine.configFile, error);
            // Reload is tried only with a configuration that passed its checks; either step leaves
            // its reason in error, and the loop goes on in both cases.
            if (!next || !bridge.Reload(std::move(*next), error)) {
                log(LogLevel::Error,
                    "new configuration refused: " + error + "; the running one keeps running");
            }
            // Sent after a refused reload as well, since systemd counts the service as reloading
            // until READY=1 follows RELOADING=1.
            notify.Send("READY=1");
        }
        // Readiness waits for the first broker connection, not just for Start; the flag keeps
        // later passes from sending this again.
        if (!ready && bridge.EverConnected()) {
            ready = true;
            notify.Send("READY=1\nSTATUS=connected to the broker; polling");
        }
        bridge.Tick();
        const auto now = std::chrono::steady_clock::now();
        if (watchdog && now >= nextFeed) {
            // Fed only while every bus's worker goes round: one stuck in a driver call lets
            // systemd restart the service.
            if (bridge.BusesAlive(*watchdog / 2)) {
                notify.Send("WATCHDOG=1");
                // Once feeding works again, a later stall is logged anew; during one stall the
                // error is logged once.
                stuckReported = false;
            } else if (!stuckReported) {
                stuckReported = true;
                // The limit is in microseconds, so dividing by 2000 gives half of it in
                // milliseconds: 30000000 becomes 15000.
                log(LogLevel::Error, bridge.Running()
                                         ? "a bus's worker has not come round for " +
                                               std::to_string(watchdog->count() / 2000) +
                                               " ms: the watchdog is no longer fed"
                                         : std::string("no bus is served: the watchdog is no "
                                                       "longer fed"));
            }
            nextFeed = now + *watchdog / 4;
        }
    }
    notify.Send("STOPPING=1");
    log(LogLevel::Info, std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    bridge.Stop();
    // The counters are read after Stop has returned.
    log(LogLevel::Info, "stopped; " + Summary(bridge.Counters()));
    return 0;
}

} // namespace bridge
