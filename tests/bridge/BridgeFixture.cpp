/*
 * Sets up a temporary folder and three simulated modules with known readings, then runs the bridge
 * program against them and a broker. A test takes the document from Config, changes it and passes
 * it to StartBridge, which writes it to bridge.json and launches the process with its output in
 * bridge.log. Results come back two ways: WaitForLog polls that log, and Latest reads what a
 * subscriber received. The folder is shared by all of these, so it must exist before a start and
 * outlast the process.
 */
#include "tests/bridge/BridgeFixture.h"

#include "config/model/Settings.h"

#include <unistd.h>

#include <fstream>
#include <thread>

using namespace std::chrono_literals;

void BridgeProcessTest::SetUp() {
    ASSERT_TRUE(broker_.Ok()) << broker_.Error();
    ASSERT_TRUE(module_.Ok()) << module_.Error();
    // Here i is the index in the simulator, one less than the module's address. Each module gets
    // values of its own, so a mix-up between them would show: frequencies 2500, 5000 and 7500, and
    // stored settings 40, 41 and 42.
    for (std::size_t i = 0; i < kInputs.size(); ++i) {
        module_->PinFrequency(2500.0 * static_cast<double>(i + 1), i);
        module_->PinInputs(kInputs[i], i);
        module_->SetRegister(33, 0, i); // no input negation: DIN as pinned
        module_->SetRegister(34, 0, i); // no output negation
        // A stored setting of each module's own, to be found in its configuration topic.
        module_->SetRegister(config::model::FindSetting("dout1_activation")->firstRegister,
                             static_cast<uint8_t>(40 + i), i);
    }
    // The process id keeps test programs running side by side apart. Tests within one program
    // reuse the name, one after another.
    dir_ =
        std::filesystem::temp_directory_path() / ("rt417-bridge-e2e-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
}

void BridgeProcessTest::TearDown() {
    // The bridge goes first, as its configuration and log lie in the folder removed next.
    bridge_.reset();
    std::filesystem::remove_all(dir_);
}

fixtures::RunningSimulator::Options BridgeProcessTest::Modules(int count, uint8_t first) {
    fixtures::RunningSimulator::Options options;
    // Addresses run upwards from first: Modules(3) gives 1, 2 and 3, Modules(1, 5) gives 5 alone.
    for (int i = 0; i < count; ++i) {
        options.modules.push_back(fixtures::RunningSimulator::At(static_cast<uint8_t>(first + i)));
    }
    return options;
}

void BridgeProcessTest::Readdress(uint8_t address) {
    // Index 2 is the third module. The register is set before the power cycle, so the module comes
    // back with the new address.
    module_->SetRegister(63, address, 2);
    module_->PowerCycle();
}

BridgeProcessTest::json BridgeProcessTest::Config(int timeoutMs) const {
    const json poll{{"frequency", 200}, {"inputs", 100}, {"status", 200}};
    // m1 takes writes, the others do not.
    json module1{{"address", 1}, {"name", "m1"}, {"writes", true}, {"poll", poll}};
    json module2{{"address", 2}, {"name", "m2"}, {"poll", poll}};
    json module3{{"address", 3}, {"name", "m3"}, {"poll", poll}};
    // The extra pair of braces around the bus makes "buses" an array of one object; tests rely on
    // that when they index or append to it.
    return json{
        {"site", "test"},
        {"broker", {{"port", broker_.Port()}, {"reconnect_min", 100}, {"reconnect_max", 400}}},
        {"buses",
         {{{"name", "line1"},
           {"link", "lan:127.0.0.1:" + std::to_string(module_.Port())},
           {"timeout", timeoutMs},
           {"offline_after", 2},
           {"retry_max", 400},
           {"modules", {module1, module2, module3}}}}}};
}

std::string BridgeProcessTest::WriteConfigText(const std::string& text) const {
    const std::string file = (dir_ / "bridge.json").string();
    // Replaces any earlier document at the same path, which is what lets a running bridge be told
    // to read it again.
    std::ofstream(file) << text;
    return file;
}

std::string BridgeProcessTest::WriteConfig(const json& config) const {
    return WriteConfigText(config.dump(2));
}

void BridgeProcessTest::StartBridgeWith(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment) {
    std::vector<std::string> command{std::string(RT417_BIN_DIR) + "/rt417-bridge"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // Dropped before the new one is made: a plain assignment would construct the second process
    // while the first object still lived, with both on one log file.
    bridge_.reset();
    bridge_ = std::make_unique<BridgeProcess>(command, (dir_ / "bridge.log").string(), environment);
}

void BridgeProcessTest::StartBridge(const json& config,
                                    const std::vector<std::string>& environment) {
    StartBridgeWith({"--config", WriteConfig(config)}, environment);
}

// Searches the whole log each time, so text written before the call satisfies it at once. The
// search comes before the look at the clock, so even a limit of zero finds what is already there.
bool BridgeProcessTest::WaitForLog(const std::string& text, std::chrono::milliseconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Log().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Does not wait. No message or an empty payload gives null, and malformed text gives a discarded
// value instead of an exception.
BridgeProcessTest::json BridgeProcessTest::Latest(const Subscriber& s, const std::string& leaf) {
    const auto messages = s.messages.On(kRoot + leaf);
    return messages.empty() || messages.back().payload.empty()
               ? json()
               : json::parse(messages.back().payload, nullptr, false);
}

// Counts without overlaps: "aa" occurs twice in "aaaa". The text must not be empty, or the search
// would never move on.
std::size_t Occurrences(const std::string& haystack, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = haystack.find(text); at != std::string::npos;
         at = haystack.find(text, at + text.size())) {
        ++count;
    }
    return count;
}
