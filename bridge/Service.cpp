#include "bridge/Service.h"

#include "bridge/Bridge.h"
#include "bridge/LinkPort.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <mutex>
#include <sstream>

namespace bridge {

namespace {

std::string Summary(const BridgeCounters& counters) {
    std::ostringstream text;
    text << "polls " << counters.polls.polls << ", failed " << counters.polls.failed << ", behind "
         << counters.polls.behind << ", latest start " << counters.polls.maxLateness.count()
         << " us after due; published " << counters.mqtt.published << ", dropped "
         << counters.mqtt.dropped << ", connections " << counters.mqtt.connections;
    return text.str();
}

} // namespace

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
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error, out, err);
        return status == 0 ? 0 : 2;
    }
    return std::nullopt;
}

int RunService(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
    const ConfigResult loaded = LoadConfig(commandLine.configFile);
    if (!loaded.config) {
        err << "rt417-bridge: " << loaded.error << '\n';
        return 2;
    }
    const BridgeConfig& config = *loaded.config;
    std::string error;
    if (!CheckLinks(config, error)) {
        err << "rt417-bridge: " << commandLine.configFile << ": " << error << '\n';
        return 2;
    }
    if (commandLine.check) {
        std::size_t modules = 0;
        for (const BusConfig& bus : config.buses) {
            modules += bus.modules.size();
        }
        out << commandLine.configFile << ": good; site " << config.site << ", "
            << config.buses.size() << " bus(es), " << modules << " module(s)\n";
        return 0;
    }

    // The stop signals are taken by sigwait below, so they are blocked before any thread
    // exists (threads inherit the mask). A broken connection must not end the process.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::mutex logMutex;
    auto log = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        err << "rt417-bridge: " << line << std::endl;
    };
    Bridge bridge(config, MakeLinkPort, log);
    if (!bridge.Start(error)) {
        err << "rt417-bridge: " << error << '\n';
        return 1;
    }
    log("started: site " + config.site + ", broker " + config.broker.host + ":" +
        std::to_string(config.broker.port));
    int signal = 0;
    sigwait(&stopSignals, &signal);
    log(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
    bridge.Stop();
    log("stopped; " + Summary(bridge.Counters()));
    return 0;
}

} // namespace bridge
