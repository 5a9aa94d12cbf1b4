// Reading the configuration file: a full document, the defaults, and every kind of refusal
// with the place it names.

#include "bridge/Config.h"
#include "bridge/LinkPort.h"
#include "bridge/PasswordFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using bridge::ParseConfig;

// Feeds JSON text to ParseConfig and checks the result, which holds either a configuration or an
// error naming the place at fault. This document sets most keys for the first test, and its second
// bus and second module leave keys out to show the defaults beside them. Later tests break a small
// good document one key at a time, read password files with various modes from a temporary
// directory, and look for buses that would share one link. Apart from the password files and the
// packaged example, no file needs to exist.
const char* const kFull = R"({
  "site": "plant1",
  "broker": {"host": "127.0.0.1", "port": 8883, "client_id": "b1", "keepalive": 20,
             "username": "rt417", "password_file": "secret",
             "tls": {"ca_file": "/etc/ca.pem", "cert_file": "c.pem", "key_file": "k.pem"},
             "reconnect_min": 500, "reconnect_max": 8000},
  "home_assistant": {"prefix": "ha"},
  "buses": [
    {"name": "line1", "link": "lan:127.0.0.1:5000", "baud": 19200, "timeout": 50,
     "offline_after": 5, "retry_max": 10000,
     "modules": [
       {"address": 1, "name": "boiler", "writes": true,
        "poll": {"frequency": 500, "status": 2000}},
       {"address": 2, "name": "pump"}
     ]},
    {"name": "line2", "link": "com:1", "modules": [{"address": 1, "name": "fan"}]}
  ]
})";

TEST(Config, FullDocumentIsRead) {
    // The second argument is the directory that relative file names are joined to. "secret" and
    // "k.pem" end up below it, while the absolute "/etc/ca.pem" stays as written.
    const bridge::ConfigResult result = ParseConfig(kFull, "/etc/rt417-bridge");
    // This must stop the test, since the next line dereferences the configuration.
    ASSERT_TRUE(result.config) << result.error;
    const bridge::BridgeConfig& c = *result.config;
    EXPECT_EQ(c.site, "plant1");
    EXPECT_EQ(c.broker.port, 8883);
    EXPECT_EQ(c.broker.clientId, "b1");
    EXPECT_EQ(c.broker.keepAliveSeconds, 20);
    EXPECT_EQ(c.broker.passwordFile, "/etc/rt417-bridge/secret"); // relative to the file
    ASSERT_TRUE(c.broker.tls);
    EXPECT_EQ(c.broker.tls->caFile, "/etc/ca.pem");
    EXPECT_EQ(c.broker.tls->keyFile, "/etc/rt417-bridge/k.pem");
    EXPECT_EQ(c.broker.reconnectMin, 500ms);
    EXPECT_EQ(c.broker.reconnectMax, 8000ms);
    // There is no key for switching discovery on: having a "home_assistant" object is what enables
    // it.
    EXPECT_TRUE(c.discovery.enabled);
    EXPECT_EQ(c.discovery.prefix, "ha");
    ASSERT_EQ(c.buses.size(), 2u);
    const bridge::BusConfig& line1 = c.buses[0];
    EXPECT_EQ(line1.link.kind, data::kLinkLan);
    EXPECT_EQ(line1.link.udpPort, 5000u);
    // The original text is kept beside the parsed link, so messages can show the link as the user
    // wrote it.
    EXPECT_EQ(line1.linkText, "lan:127.0.0.1:5000");
    EXPECT_EQ(line1.baud, 19200u);
    EXPECT_EQ(line1.udpTimeoutMs, 50u);
    EXPECT_EQ(line1.offlineAfter, 5u);
    EXPECT_EQ(line1.retryMax, 10000ms);
    ASSERT_EQ(line1.modules.size(), 2u);
    EXPECT_TRUE(line1.modules[0].writes);
    EXPECT_EQ(line1.modules[0].poll.frequency, 500ms);
    // A "poll" object replaces the defaults as a whole: inputs is not named in it and so is not
    // polled. A module without "poll", like pump, gets 1000 ms.
    EXPECT_FALSE(line1.modules[0].poll.inputs);
    EXPECT_EQ(line1.modules[0].poll.status, 2000ms);
    // Defaults: no writes, everything polled once a second.
    EXPECT_FALSE(line1.modules[1].writes);
    EXPECT_EQ(line1.modules[1].poll.inputs, 1000ms);
    const bridge::BusConfig& line2 = c.buses[1];
    // line2 gives neither key, so these are the defaults, next to the 19200 and 5 that line1 sets.
    EXPECT_EQ(line2.baud, 9600u);
    EXPECT_EQ(line2.offlineAfter, 3u);
}

// An empty "broker" object and none at all must give the same result, so both are parsed. The
// module has address 0, which is a valid address and must not be taken for a missing one.
TEST(Config, MinimalDocumentTakesDefaults) {
    const auto result = ParseConfig(
        R"({"site":"s","broker":{},"buses":[{"name":"b","link":"usb","modules":[{"address":0,"name":"m"}]}]})",
        "/");
    ASSERT_TRUE(result.config) << result.error;
    EXPECT_EQ(result.config->broker.host, "127.0.0.1");
    EXPECT_EQ(result.config->broker.port, 1883);
    EXPECT_FALSE(result.config->broker.tls);
    // The counterpart of the full document: without "home_assistant", discovery stays off.
    EXPECT_FALSE(result.config->discovery.enabled);

    // Without "broker" at all: the same defaults.
    const auto bare = ParseConfig(
        R"({"site":"s","buses":[{"name":"b","link":"usb","modules":[{"address":0,"name":"m"}]}]})",
        "/");
    ASSERT_TRUE(bare.config) << bare.error;
    EXPECT_EQ(bare.config->broker.host, "127.0.0.1");
    EXPECT_EQ(bare.config->broker.port, 1883);
    EXPECT_EQ(bare.config->broker.keepAliveSeconds, 30);
    EXPECT_FALSE(bare.config->broker.tls);
}

TEST(Config, RefusalsNameThePlace) {
    // Each row: a change to a good document, and what the error must say.
    const std::string good_bus =
        R"({"name":"b","link":"usb","modules":[{"address":1,"name":"m"}]})";
    // Fills in the broker and the list of buses. Rows about a top-level key, or about a missing
    // site, write out their whole text instead.
    const auto doc = [&](const std::string& broker, const std::string& buses) {
        return R"({"site":"s","broker":)" + broker + R"(,"buses":)" + buses + "}";
    };
    // The error is a part of the expected message, not the whole, so a row pins down the place and
    // the reason and leaves the rest of the wording free.
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"{", "not valid JSON"},
        {R"({"site":"s","topic_prefix":"a//b","broker":{},"buses":[)" + good_bus + "]}",
         "topic_prefix: \"a//b\" is not one or more topic levels"},
        {R"({"site":"s","topic_prefix":"a/#","broker":{},"buses":[)" + good_bus + "]}",
         "topic_prefix"},
        {R"({"site":"s","state_interval":10,"broker":{},"buses":[)" + good_bus + "]}",
         "state_interval: expected a whole number 1000-"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"state"}]}])"),
         "module name \"state\" is taken"},
        {R"({"site":"s","site":"t","broker":{},"buses":[)" + good_bus + "]}", "site: given twice"},
        {doc(R"({"tls":{"ca_file":"a","ca_file":"b"}})", "[" + good_bus + "]"),
         "broker.tls.ca_file: given twice"},
        {doc("{}", "[" + good_bus +
                       R"(,{"name":"c","link":"pci","modules":[{"address":1,"name":"n"},)"
                       R"({"address":2,"name":"o","poll":{"inputs":100},"name":"p"}]}])"),
         "buses[1].modules[1].name: given twice"},
        {R"({"broker":{},"buses":[)" + good_bus + "]}", "site: missing"},
        {R"({"site":"a/b","broker":{},"buses":[)" + good_bus + "]}",
         "site: \"a/b\" cannot be a topic level"},
        {doc(R"({"port":0})", "[" + good_bus + "]"),
         "broker.port: expected a whole number 1-65535"},
        {doc(R"({"port":"1883"})", "[" + good_bus + "]"), "broker.port: expected a whole number"},
        {doc(R"({"hots":"x"})", "[" + good_bus + "]"), "broker.hots: unknown key"},
        {doc(R"({"password_file":"p"})", "[" + good_bus + "]"),
         "broker.password_file: needs a username"},
        {doc(R"({"tls":{}})", "[" + good_bus + "]"), "broker.tls.ca_file: missing"},
        {doc(R"({"tls":{"ca_file":"a","cert_file":"c"}})", "[" + good_bus + "]"),
         "cert_file and key_file go together"},
        {doc(R"({"reconnect_min":5000,"reconnect_max":1000})", "[" + good_bus + "]"),
         "reconnect_max: below reconnect_min"},
        {doc("{}", "[]"), "buses: expected a list of at least one bus"},
        {doc("{}", R"([{"name":"b","modules":[{"address":1,"name":"m"}]}])"),
         "buses[0].link: missing"},
        {doc("{}",
             R"([{"name":"b","link":"usb","baud":9601,"modules":[{"address":1,"name":"m"}]}])"),
         "buses[0].baud: not a rate of the module"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[]}])"),
         "buses[0].modules: expected a list"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[{"address":256,"name":"m"}]}])"),
         "buses[0].modules[0].address: expected a whole number 0-255"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[{"address":-1,"name":"m"}]}])"),
         "address: expected a whole number 0-255"},
        {doc("{}",
             R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m"},{"address":1,"name":"n"}]}])"),
         "buses[0].modules[1].address: another module of this bus has it"},
        {doc("{}", "[" + good_bus + "," + good_bus + "]"), "buses[1].name: another bus has it"},
        {doc("{}",
             R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m"}]},{"name":"c","link":"pci","modules":[{"address":1,"name":"m"}]}])"),
         "module name \"m\" is taken"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m+"}]}])"),
         "name: \"m+\" cannot be a topic level"},
        {doc("{}", R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m","poll":{}}]}])"),
         "poll: polls nothing"},
        {doc("{}",
             R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m","poll":{"inputs":10}}]}])"),
         "poll.inputs: expected a whole number 50-"},
        {doc("{}",
             R"([{"name":"b","link":"usb","modules":[{"address":1,"name":"m","writes":1}]}])"),
         "writes: expected true or false"},
        {doc(R"({"host":"127.0.0.1\u0000x"})", "[" + good_bus + "]"),
         "broker.host: holds a zero byte"},
        {doc("{}",
             R"([{"name":"b","link":"lan:127.0.0.1\u0000.5","modules":[{"address":1,"name":"m"}]}])"),
         "buses[0].link: holds a zero byte"},
    };
    for (const Case& c : cases) {
        const auto result = ParseConfig(c.text, "/");
        EXPECT_FALSE(result.config) << c.text;
        // Not fatal, so one wrong message does not hide the rows after it. The actual and expected
        // texts are both printed, as the failing row has no name.
        EXPECT_NE(result.error.find(c.error), std::string::npos)
            << "error: " << result.error << "\nexpected: " << c.error;
    }
}

// A name becomes one level of an MQTT topic, so the separator "/" and the wildcards "+" and "#"
// cannot be in it, nor can it start with "$", which MQTT brokers use for their own topics. Letters
// outside ASCII are accepted.
TEST(Config, TopicLevels) {
    for (const char* good : {"boiler", "kotelna-1", "Čerpadlo_2", "a.b"}) {
        EXPECT_TRUE(bridge::IsTopicLevel(good)) << good;
    }
    for (const char* bad : {"", "a b", "a/b", "a+", "#", "$SYS", "tab\there"}) {
        EXPECT_FALSE(bridge::IsTopicLevel(bad)) << bad;
    }
    // The length is limited too: 65 characters are refused.
    EXPECT_FALSE(bridge::IsTopicLevel(std::string(65, 'a')));
}

TEST(Config, LoadNamesTheFile) {
    const auto result = bridge::LoadConfig("/nonexistent/rt417-bridge.json");
    EXPECT_FALSE(result.config);
    // The whole message is compared here: it names the file and carries no place within the
    // document, as nothing was read.
    EXPECT_EQ(result.error, "/nonexistent/rt417-bridge.json: no such file");
}

// Gives each test a password file of its own whose text and mode it chooses.
class PasswordFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() /
               ("rt417-bridge-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        path_ = (dir_ / "password").string();
    }
    // Removes the directory with whatever a test left in it, also after a failed assertion.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // The stream is a temporary and closes at the end of its statement, so the text is in the file
    // before the mode is changed. Changing the mode afterwards lets even a read-only file be
    // written first.
    void Write(const std::string& text, mode_t mode) {
        std::ofstream(path_) << text;
        ::chmod(path_.c_str(), mode);
    }

    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(PasswordFile, OwnerOnlyFileGivesItsFirstLine) {
    // Reading by the group is accepted, as 0640 shows; the checks concern the rights of others.
    // 0400 comes last because an ordinary user could not open such a file for writing again.
    for (const mode_t mode : {0600, 0640, 0400}) {
        Write("s3cret\nignored\n", mode);
        std::string password, error;
        EXPECT_TRUE(bridge::ReadPasswordFile(path_, password, error)) << error;
        // The password ends at the first newline, which is not part of it, and the second line is
        // ignored.
        EXPECT_EQ(password, "s3cret");
    }
}

TEST_F(PasswordFile, RefusedWithoutShowingThePassword) {
    struct Case {
        const char* text;
        mode_t mode;
        const char* error;
    };
    // 0644 lets others read and 0602 lets others write; either is enough for a refusal. With
    // "\ns3cret\n" the first line is empty, and the reader must not go on to the second line to
    // find a password.
    const Case cases[] = {
        {"s3cret\n", 0644, "readable or writable by others"},
        {"s3cret\n", 0602, "readable or writable by others"},
        {"\ns3cret\n", 0600, "no password on its first line"},
        {"", 0600, "no password on its first line"},
    };
    for (const Case& c : cases) {
        Write(c.text, c.mode);
        std::string password, error;
        EXPECT_FALSE(bridge::ReadPasswordFile(path_, password, error)) << c.error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The message may end up in a log, so it must not quote what the file held. The output
        // string stays empty, so a caller that goes on has no password in hand.
        EXPECT_EQ(error.find("s3cret"), std::string::npos);
        EXPECT_TRUE(password.empty());
    }
    std::string password, error;
    // A directory can exist at the path and have acceptable rights, so the kind of file is checked
    // as well.
    EXPECT_FALSE(bridge::ReadPasswordFile(dir_.string(), password, error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(bridge::ReadPasswordFile((dir_ / "missing").string(), password, error));
}

} // namespace

namespace {

// Ties the packaged example to the parser: a key renamed or tightened in one place and not the
// other fails here. The path is put together from the source directory macro at compile time, so
// the test does not depend on where it is run.
TEST(Config, PackagedExampleIsGood) {
    const auto result =
        bridge::LoadConfig(RT417_SOURCE_DIR "/packaging/examples/rt417-bridge.json");
    ASSERT_TRUE(result.config) << result.error;
    // at() throws on an empty list, which fails the test with a message.
    EXPECT_EQ(result.config->buses.at(0).modules.size(), 3u);
}

} // namespace

namespace {

TEST(Config, LinksServedTogether) {
    // Turns a list of links separated by spaces into a configuration with one bus per link. The
    // buses are b0, b1 and so on with modules m0, m1, since repeated names would be refused by the
    // parser before the links are compared.
    const auto parse = [](const std::string& links) {
        std::string buses;
        int i = 0;
        for (std::size_t start = 0; start < links.size();) {
            // Without a further space, find gives npos and min turns it into the length. For
            // "com:1 usb" the first round takes 0 to 5, the second starts at 6 and ends at 9, and
            // start = 10 ends the loop.
            const std::size_t end = std::min(links.find(' ', start), links.size());
            const std::string n = std::to_string(i++);
            buses += std::string(buses.empty() ? "" : ",") + R"({"name":"b)" + n + R"(","link":")" +
                     links.substr(start, end - start) + R"(","modules":[{"address":1,"name":"m)" +
                     n + R"("}]})";
            start = end + 1;
        }
        // The links given must be ones the parser accepts, as the result is dereferenced directly.
        // The configuration is returned by value because the parse result ends with this
        // statement.
        return *ParseConfig(R"({"site":"s","broker":{},"buses":[)" + buses + "]}", "/").config;
    };
    std::string error;
    EXPECT_TRUE(bridge::CheckLinks(parse("lan:127.0.0.1:5000 lan:127.0.0.1:5001"), error)) << error;
    // The two links are written differently but are the same one: case does not count, and a link
    // without a port means port 5000. The comparison therefore has to use the parsed links and not
    // their text.
    EXPECT_FALSE(bridge::CheckLinks(parse("lan:127.0.0.1:5000 LAN:127.0.0.1"), error));
    EXPECT_NE(error.find("link lan:127.0.0.1:5000 is used by another bus"), std::string::npos)
        << error;
    // Links of several kinds are served together.
    EXPECT_TRUE(bridge::CheckLinks(parse("com:1 usb lan:127.0.0.1"), error)) << error;
}

} // namespace
