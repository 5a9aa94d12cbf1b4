// Whether the bridge serves its buses, as the service's watchdog asks: a bridge left with no
// bus's worker is not alive, however it came to that.

#include "bridge/Bridge.h"
#include "tests/bridge/FakePort.h"
#include "tests/bridge/RunningBroker.h"
#include "tests/bridge/Subscriber.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

namespace {

using namespace std::chrono_literals;

bridge::BridgeConfig OneBus(int brokerPort, const std::string& passwordFile,
                            const std::string& prefix) {
    bridge::BridgeConfig config;
    config.site = "site";
    config.topicPrefix = prefix;
    config.broker.port = static_cast<uint16_t>(brokerPort);
    config.broker.username = "bridge";
    config.broker.passwordFile = passwordFile;
    bridge::BusConfig bus;
    bus.name = "line1";
    bus.linkText = "lan:127.0.0.1:5000";
    bridge::ModuleConfig module;
    module.address = 1;
    module.name = "boiler";
    module.poll = bridge::PollConfig{50ms, 50ms, 50ms};
    bus.modules = {module};
    config.buses = {bus};
    return config;
}

TEST(BridgeHealth, NoBusWorkerLeftIsNotAlive) {
    RunningBroker broker;
    ASSERT_TRUE(broker.Ok()) << broker.Error();
    testsupport::ScratchDirectory scratch;
    for (const char* name : {"old.password", "new.password"}) {
        scratch.Write(name, "secret\n");
        ASSERT_EQ(::chmod(scratch.PathOf(name).c_str(), 0600), 0);
    }
    Subscriber dashboard(broker.Port(), "rt417/#");
    FakeBus fake;
    fake.Add(1);
    std::mutex mutex;
    std::vector<std::string> lines;
    bridge::Bridge bridge(
        OneBus(broker.Port(), scratch.PathOf("old.password"), "rt417"),
        [&fake](const bridge::BusConfig&) { return fake.MakePort(); },
        [&](bridge::LogLevel, const std::string& line) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
            // Both configurations' files go between the reload's check and its start: neither
            // the new configuration nor the previous one can start again.
            if (line.find("connecting afresh") != std::string::npos) {
                std::filesystem::remove(scratch.PathOf("old.password"));
                std::filesystem::remove(scratch.PathOf("new.password"));
            }
        });
    EXPECT_FALSE(bridge.BusesAlive(10s)); // not started: nothing served

    std::string error;
    ASSERT_TRUE(bridge.Start(error)) << error;
    ASSERT_TRUE(dashboard.messages.WaitForLatest("rt417/site/boiler/online", "online", 5s));
    EXPECT_TRUE(bridge.BusesAlive(10s));

    EXPECT_FALSE(
        bridge.Reload(OneBus(broker.Port(), scratch.PathOf("new.password"), "plant"), error));
    EXPECT_FALSE(bridge.BusesAlive(10s));
    EXPECT_FALSE(bridge.Running());
    // What the broker keeps says so too: the bridge and its module offline.
    EXPECT_TRUE(dashboard.messages.WaitForLatest("rt417/site/online", "offline", 5s));
    EXPECT_TRUE(dashboard.messages.WaitForLatest("rt417/site/boiler/online", "offline", 5s));
}

} // namespace
