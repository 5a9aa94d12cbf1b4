/*
 * Builds the texts the bridge publishes: JSON documents for identity, configuration, polled
 * values, errors, health and the bridge's own state, and a plain word for online. The builders
 * keep no state; each takes its facts and the moment they belong to. They fill an ordered
 * document, so keys appear in the order they are added, with the time last, and PayloadText turns
 * it into a string.
 */
#include "bridge/Payloads.h"

#include "platform/IsoTime.h"

#include "config/model/BaudTable.h"
#include "config/model/Profile.h"
#include "data/LiveCaptions.h"
#include "data/ModuleDecimal.h"
#include "journal/SettingValue.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <string_view>

namespace bridge {

namespace {

using json = nlohmann::ordered_json;

double Decimal(const std::array<uint8_t, 4>& bytes) {
    return data::ModuleDecimalNumber(bytes[0], bytes[1], bytes[2], bytes[3]);
}

std::string Dump(const json& document) {
    return PayloadText(document);
}

constexpr std::size_t kMaxErrorText = 200;

} // namespace

// Indent -1 keeps the document on one line, and non-ASCII text stays UTF-8. Invalid UTF-8 is
// replaced instead of making dump throw, which matters because the cuts to kMaxErrorText count
// bytes and can split a character.
std::string PayloadText(const nlohmann::ordered_json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// The cast drops everything finer than a millisecond.
std::string TimeStamp(WallClock::time_point when) {
    return platform::IsoTime(
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count());
}

std::string IdentPayload(const IdentFacts& facts, WallClock::time_point when) {
    return Dump(json{{"ident", facts.ident},
                     {"bus", facts.bus},
                     {"address", facts.address},
                     {"link", facts.link},
                     {"baud", facts.baud},
                     {"time", TimeStamp(when)}});
}

json SettingValueJson(const config::model::Setting& setting, uint32_t value) {
    return journal::SettingValue(setting, value);
}

// Values and settings are paired by index alone, so ProfileValuesOf and Settings() must keep the
// same order. Setting names become keys, so they must be distinct and none may be "time".
std::string ConfigPayload(const data::ConfigImage& image, WallClock::time_point when) {
    json document = json::object();
    const config::model::ProfileValues values = config::model::ProfileValuesOf(image);
    for (std::size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        document[setting.name] = SettingValueJson(setting, values[i]);
    }
    document["time"] = TimeStamp(when);
    return Dump(document);
}

std::string FrequencyPayload(const FrequencySample& sample, WallClock::time_point when) {
    return Dump(json{{"frequency", Decimal(sample.frequency)},
                     {"period", Decimal(sample.period)},
                     {"converted", Decimal(sample.converted)},
                     {"time", TimeStamp(when)}});
}

std::string InputsPayload(uint8_t inputs, WallClock::time_point when) {
    json document{{"value", inputs}};
    for (unsigned bit = 0; bit < 8; ++bit) {
        // Bit 0 is DIN0: a value of 5 makes DIN0 and DIN2 true and the other six false.
        document["DIN" + std::to_string(bit)] = ((inputs >> bit) & 1u) != 0;
    }
    document["time"] = TimeStamp(when);
    return Dump(document);
}

// Captions serve as keys, and bits captioned "---" are left out of "bits" though they still count
// in "value". The caption table may have at most 32 entries, since a wider shift of the 32-bit
// status is undefined.
std::string StatusPayload(uint32_t status, WallClock::time_point when) {
    json bits = json::object();
    for (std::size_t bit = 0; bit < data::kStatusBitCaptions.size(); ++bit) {
        if (std::string_view(data::kStatusBitCaptions[bit]) != "---") {
            bits[data::kStatusBitCaptions[bit]] = ((status >> bit) & 1u) != 0;
        }
    }
    return Dump(json{{"value", status}, {"bits", bits}, {"time", TimeStamp(when)}});
}

std::string OutputsPayload(const OutputsState& outputs, WallClock::time_point when) {
    json document{{"value", outputs.value}};
    for (unsigned bit = 0; bit < 8; ++bit) {
        document["DOUT" + std::to_string(bit)] = ((outputs.value >> bit) & 1u) != 0;
    }
    document["source"] = outputs.written ? "written" : "initial";
    document["time"] = TimeStamp(when);
    return Dump(document);
}

namespace {

// Shared by the error and health payloads, so both name the driver's code and text alike.
void AddFailure(json& document, const links::Result& failure) {
    document["code"] = failure.code;
    document["driver_text"] = failure.text.substr(0, kMaxErrorText);
}

} // namespace

// Without a driver failure the "code" and "driver_text" keys are absent, not null. A command of
// 250 bytes is cut to its first 200.
std::string ErrorPayload(const std::string& command, const std::string& error,
                         const std::optional<links::Result>& failure, WallClock::time_point when) {
    json document{{"command", command.substr(0, kMaxErrorText)},
                  {"error", error.substr(0, kMaxErrorText)}};
    if (failure) {
        AddFailure(document, *failure);
    }
    document["time"] = TimeStamp(when);
    return Dump(document);
}

std::string HealthPayload(const ModuleHealth& health, WallClock::time_point when) {
    json document{{"online", health.online},
                  {"last_good_poll",
                   health.lastGoodPoll ? json(TimeStamp(*health.lastGoodPoll)) : json(nullptr)},
                  {"failing", health.failing}};
    // Depends only on a failure being recorded, so a module that is online again can still show
    // its last one.
    if (health.lastFailure) {
        json failure{{"poll", health.lastFailedPoll},
                     {"error", DescribeResult(health.lastFailure->code)}};
        AddFailure(failure, *health.lastFailure);
        document["last_failure"] = failure;
    } else {
        document["last_failure"] = nullptr;
    }
    document["time"] = TimeStamp(when);
    return Dump(document);
}

// Counters go out as the caller's snapshot holds them; nothing is computed here. The uptime is a
// bare number in the unit of its duration type, so changing that type changes what subscribers
// read.
std::string BridgeStatePayload(const BridgeState& state, WallClock::time_point when) {
    return Dump(json{{"state", state.running ? "running" : "stopped"},
                     {"version", state.version},
                     {"uptime", state.uptime.count()},
                     {"buses", state.buses},
                     {"modules", state.modules},
                     {"modules_online", state.modulesOnline},
                     {"polls", state.polls},
                     {"failed", state.failed},
                     {"behind", state.behind},
                     {"published", state.published},
                     {"dropped", state.dropped},
                     {"commands", state.commands},
                     {"commands_refused", state.commandsRefused},
                     {"connections", state.connections},
                     {"time", TimeStamp(when)}});
}

// A bare word, neither quoted as JSON nor stamped with a time.
std::string OnlinePayload(bool online) {
    return online ? "online" : "offline";
}

} // namespace bridge
