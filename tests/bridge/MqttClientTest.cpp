// The MQTT client against a real broker: state and samples delivered, commands received, and
// what happens while the broker is away and when it comes back.

#include "bridge/MqttClient.h"
#include "tests/bridge/RunningBroker.h"
#include "tests/bridge/Subscriber.h"
#include "tests/bridge/TestCertificates.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace std::chrono_literals;

class MqttClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(broker_.Ok()) << broker_.Error(); }

    std::unique_ptr<bridge::MqttClient> Client() {
        bridge::MqttOptions options;
        options.port = static_cast<uint16_t>(broker_.Port());
        options.clientId = "test-client";
        options.reconnectMin = 100ms;
        options.reconnectMax = 400ms;
        options.willTopic = "t/online";
        options.willPayload = "false";
        auto client = std::make_unique<bridge::MqttClient>(
            options, [](bridge::LogLevel, const std::string&) {});
        client->Subscribe("t/+/set");
        client->OnMessage([this](const std::string& topic, std::string payload, bool) {
            commands_.Publish(topic, payload, false);
        });
        client->OnConnect([this] { ++connects_; });
        return client;
    }

    bool WaitConnected(const bridge::MqttClient& client, uint64_t connections) {
        for (int i = 0; i < 300; ++i) {
            if (client.Connected() && client.Counters().connections >= connections) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    RunningBroker broker_;
    Recorder commands_;
    std::atomic<int> connects_{0};
};

TEST_F(MqttClientTest, PublishesAndReceives) {
    auto client = Client();
    std::string error;
    ASSERT_TRUE(client->Start(error)) << error;
    ASSERT_TRUE(WaitConnected(*client, 1));
    Subscriber dashboard(broker_.Port(), "t/#");
    ASSERT_TRUE(dashboard.Ok());

    client->Publish("t/online", "true", true);
    // The retained state reaches the dashboard even if its subscription lands late; a sample
    // does not, so it goes out only once the subscription is known to be in place.
    ASSERT_TRUE(dashboard.messages.WaitForLatest("t/online", "true"));
    client->Publish("t/m/frequency", "{\"frequency\":1}", false);
    ASSERT_TRUE(dashboard.messages.WaitFor("t/m/frequency"));

    dashboard.Send("t/m/set", "129");
    ASSERT_TRUE(commands_.WaitFor("t/m/set"));
    EXPECT_EQ(commands_.On("t/m/set")[0].payload, "129");
    EXPECT_EQ(connects_, 1);

    // A goodbye, not a lost connection: the broker keeps the will to itself.
    client->Publish("t/online", "false", true);
    client->Stop();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(dashboard.messages.On("t/online").back().payload, "false");
    EXPECT_EQ(dashboard.messages.On("t/online").size(), 2u);
}

TEST_F(MqttClientTest, DropsSamplesWhileAwayAndRepublishesStateOnReturn) {
    auto client = Client();
    std::string error;
    ASSERT_TRUE(client->Start(error)) << error;
    ASSERT_TRUE(WaitConnected(*client, 1));
    client->Publish("t/m/ident", "first", true);

    broker_.Stop();
    for (int i = 0; i < 300 && client->Connected(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_FALSE(client->Connected());
    const uint64_t dropped = client->Counters().dropped;
    client->Publish("t/m/frequency", "{}", false);
    client->Publish("t/m/ident", "second", true);
    EXPECT_EQ(client->Counters().dropped, dropped + 1);

    ASSERT_TRUE(broker_.Start()) << broker_.Error();
    ASSERT_TRUE(WaitConnected(*client, 2));
    EXPECT_EQ(connects_, 2);
    // A fresh broker knows nothing: what it holds now came from the republish.
    Subscriber dashboard(broker_.Port(), "t/#");
    ASSERT_TRUE(dashboard.Ok());
    ASSERT_TRUE(dashboard.messages.WaitForLatest("t/m/ident", "second"));
    EXPECT_TRUE(dashboard.messages.On("t/m/ident")[0].retained);
    EXPECT_TRUE(dashboard.messages.On("t/m/frequency").empty());
    // And the subscriptions were made again.
    dashboard.Send("t/x/set", "1");
    EXPECT_TRUE(commands_.WaitFor("t/x/set"));
}

TEST_F(MqttClientTest, BadTlsFilesAreRefusedAtStart) {
    bridge::MqttOptions options;
    options.port = static_cast<uint16_t>(broker_.Port());
    options.tls = true;
    options.caFile = "/nonexistent/ca.pem";
    bridge::MqttClient client(options, nullptr);
    std::string error;
    EXPECT_FALSE(client.Start(error));
    EXPECT_NE(error.find("/nonexistent/ca.pem"), std::string::npos) << error;
}

// Through the broker's TLS listener with the authority that signed its certificate; never
// with another authority, whose client must not send anything.
TEST(MqttClientTls, TrustsOnlyTheGivenAuthority) {
    const TestCertificates certificates;
    ASSERT_TRUE(certificates.Ok()) << certificates.Error();
    const RunningBroker broker(BrokerTlsFiles{certificates.CaFile(), certificates.ServerCertFile(),
                                              certificates.ServerKeyFile()});
    ASSERT_TRUE(broker.Ok()) << broker.Error();
    Subscriber dashboard(broker.Port(), "t/#"); // on the plain listener: sees what came through
    ASSERT_TRUE(dashboard.Ok());

    const auto client = [&](const std::string& caFile, const std::string& id, Recorder& log) {
        bridge::MqttOptions options;
        options.port = static_cast<uint16_t>(broker.TlsPort());
        options.clientId = id;
        options.tls = true;
        options.caFile = caFile;
        options.reconnectMin = 100ms;
        options.reconnectMax = 200ms;
        return std::make_unique<bridge::MqttClient>(
            options,
            [&log](bridge::LogLevel, const std::string& line) { log.Publish("log", line, false); });
    };

    Recorder trustingLog;
    const auto trusting = client(certificates.CaFile(), "trusting", trustingLog);
    std::string error;
    ASSERT_TRUE(trusting->Start(error)) << error;
    trusting->Publish("t/trusting", "true", true);
    ASSERT_TRUE(dashboard.messages.WaitForLatest("t/trusting", "true")) << [&] {
        std::string lines;
        for (const Message& m : trustingLog.Messages()) {
            lines += m.payload + "\n";
        }
        return lines;
    }();
    EXPECT_EQ(trusting->Counters().connections, 1u);

    Recorder strangeLog;
    const auto strange = client(certificates.StrangeCaFile(), "strange", strangeLog);
    ASSERT_TRUE(strange->Start(error)) << error;
    strange->Publish("t/strange", "true", true);
    // Refused at the handshake, and said so from the first attempt on (an attempt may take a
    // while on a busy machine).
    ASSERT_TRUE(strangeLog.WaitFor("log", 1, 10s));
    EXPECT_FALSE(strange->Connected());
    EXPECT_EQ(strange->Counters().connections, 0u);
    const std::string refusal = strangeLog.Messages().front().payload;
    EXPECT_NE(refusal.find("cannot connect to 127.0.0.1:" + std::to_string(broker.TlsPort())),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("TLS"), std::string::npos) << refusal;
    strange->Stop();
    trusting->Stop();
    EXPECT_TRUE(dashboard.messages.On("t/strange").empty());
}

} // namespace
