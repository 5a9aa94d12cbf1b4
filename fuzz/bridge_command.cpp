// Fuzzes what the bridge takes from its broker: a command's topic and payload. Input: the topic,
// a line end, then the payload. A topic names a command of this site or nothing, and a command
// topic is the one the bridge subscribes to and prints. Any payload gives a command within
// range, for the topic's module and output, or a refusal with its reason; a command printed as
// its plainest payload reads back the same. Handed to a bus's worker, a refusal is published on
// the module's error topic and queues nothing, and nothing at all touches the link before the
// worker runs.

#include "bridge/BusWorker.h"
#include "bridge/Commands.h"
#include "bridge/Topics.h"
#include "config/model/Profile.h"
#include "fuzz/FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using bridge::Command;
using bridge::CommandKind;
using bridge::CommandTopic;
using fuzz::Require;

namespace {

constexpr const char* kSite = "lab";
constexpr const char* kModule = "boiler";

// The worker must not reach its link while it is not running: any call traps.
class UntouchedPort : public bridge::BusPort {
public:
    links::Result Open() override { __builtin_trap(); }
    void Close() override { __builtin_trap(); }
    links::Result ReadIdent(uint8_t, std::string&) override { __builtin_trap(); }
    links::Result ReadConfiguration(uint8_t, data::ConfigImage&) override { __builtin_trap(); }
    links::Result ReadFrequency(uint8_t, bridge::FrequencySample&) override { __builtin_trap(); }
    links::Result ReadInputs(uint8_t, uint8_t&) override { __builtin_trap(); }
    links::Result ReadStatus(uint8_t, uint32_t&) override { __builtin_trap(); }
    links::Result WriteOutputs(uint8_t, uint8_t) override { __builtin_trap(); }
    links::Result ClearStatus(uint8_t) override { __builtin_trap(); }
    bridge::SettingsWrite
    WriteSettings(uint8_t, const data::ConfigImage&,
                  const std::vector<const config::model::Setting*>&) override {
        __builtin_trap();
    }
};

class Recorder : public bridge::Publisher {
public:
    void Publish(const std::string& topic, const std::string&, bool) override {
        topics_.push_back(topic);
    }
    const std::vector<std::string>& Topics() const { return topics_; }

private:
    std::vector<std::string> topics_;
};

bool SameCommand(const Command& a, const Command& b) {
    return a.kind == b.kind && a.outputs == b.outputs && a.bit == b.bit && a.on == b.on;
}

std::string PlainestPayload(const Command& command) {
    switch (command.kind) {
    case CommandKind::SetOutputs:
        return std::to_string(command.outputs);
    case CommandKind::SetOutput:
        return command.on ? "ON" : "OFF";
    case CommandKind::ClearStatus:
    case CommandKind::ApplyConfig:
        break;
    }
    return "";
}

void CheckTopic(const bridge::Topics& topics, const std::string& topic) {
    const std::optional<CommandTopic> matched = topics.MatchCommand(topic);
    if (matched) {
        Require(matched->bit < 8 && !matched->module.empty() &&
                matched->module.find('/') == std::string::npos);
        Require(topics.Command(matched->module, matched->kind, matched->bit) == topic);
    }
}

void CheckPayload(const CommandTopic& topic, const std::string& payload) {
    const bridge::ParsedCommand parsed = bridge::ParseCommand(topic, payload);
    Require(parsed.command.has_value() == parsed.error.empty());
    // The same payload read by a plain JSON reader: a number is the outputs' byte itself.
    if (topic.kind == CommandKind::SetOutputs) {
        const nlohmann::json plain = nlohmann::json::parse(payload, nullptr, false);
        if (plain.is_number_integer() && payload.size() <= bridge::kMaxCommandPayload) {
            const bool inRange = plain.is_number_unsigned()
                                     ? plain.get<uint64_t>() <= 0xFF
                                     : plain.get<int64_t>() >= 0 && plain.get<int64_t>() <= 0xFF;
            Require(parsed.command.has_value() == inRange);
            Require(!inRange || parsed.command->outputs == plain.get<int64_t>());
        }
        if (plain.is_discarded()) {
            Require(!parsed.command);
        }
    }
    if (parsed.command) {
        const Command& command = *parsed.command;
        Require(payload.size() <= bridge::kMaxCommandPayload && command.kind == topic.kind);
        Require(command.kind != CommandKind::SetOutput ||
                (command.bit == topic.bit && command.bit < 8));
        const bridge::ParsedCommand again = bridge::ParseCommand(topic, PlainestPayload(command));
        Require(again.command && SameCommand(*again.command, command));
    }

    bridge::BusConfig bus;
    bus.name = "line";
    bridge::ModuleConfig module;
    module.address = 1;
    module.name = kModule;
    module.writes = true;
    // A desired profile, so that an apply is judged by its payload as the other commands are.
    module.desired = config::model::ProfileValuesOf(data::DefaultImage());
    bus.modules.push_back(module);
    Recorder recorder;
    {
        bridge::BusWorker worker(bus, bridge::Topics(kSite), std::make_unique<UntouchedPort>(),
                                 recorder, nullptr);
        worker.Submit(kModule, topic, payload);
        const bridge::WorkerCounters counters = worker.Counters();
        Require(counters.commands == 0);
        if (parsed.command) {
            Require(counters.commandsRefused == 0 && recorder.Topics().empty());
        } else {
            // A refused apply is also its result, so that whoever watches either topic hears it.
            const bridge::Topics site(kSite);
            std::vector<std::string> expected = {site.Module(kModule, bridge::leaf::kError)};
            if (topic.kind == CommandKind::ApplyConfig) {
                expected.push_back(site.Module(kModule, bridge::leaf::kApplyResult));
            }
            Require(counters.commandsRefused == 1 && recorder.Topics() == expected);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string topic = input.substr(0, lineEnd);
    const std::string payload = lineEnd == std::string::npos ? "" : input.substr(lineEnd + 1);

    const bridge::Topics topics(kSite);
    CheckTopic(topics, topic);
    // Payloads are tried under the topic given, or, when it names no command, under one chosen
    // from its length, so that every input fuzzes a payload.
    std::optional<CommandTopic> command = topics.MatchCommand(topic);
    if (!command) {
        const unsigned choice = static_cast<unsigned>(topic.size());
        command = CommandTopic{kModule, static_cast<CommandKind>(choice % 3), (choice / 3) % 8};
    }
    command->module = kModule;
    CheckPayload(*command, payload);
    return 0;
}
