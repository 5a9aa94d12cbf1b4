#include "bridge/Payloads.h"

#include "config/model/BaudTable.h"
#include "config/model/Profile.h"
#include "data/LiveCaptions.h"
#include "data/ModuleDecimal.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <string_view>

namespace bridge {

namespace {

using json = nlohmann::ordered_json;

double Decimal(const std::array<uint8_t, 4>& bytes) {
    return DecodeModuleDecimal(bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Texts from outside (a payload, a driver's message) could hold broken UTF-8: replace, never
// throw.
std::string Dump(const json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

constexpr std::size_t kMaxErrorText = 200;

} // namespace

std::string TimeStamp(WallClock::time_point when) {
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch());
    const std::time_t seconds = static_cast<std::time_t>(sinceEpoch.count() / 1000000);
    const long micros = static_cast<long>(sinceEpoch.count() % 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%06ldZ", micros);
    return text;
}

std::string IdentPayload(const IdentFacts& facts, WallClock::time_point when) {
    return Dump(json{{"ident", facts.ident},
                     {"bus", facts.bus},
                     {"address", facts.address},
                     {"link", facts.link},
                     {"baud", facts.baud},
                     {"time", TimeStamp(when)}});
}

std::string ConfigPayload(const ConfigImage& image, WallClock::time_point when) {
    json document = json::object();
    const config::model::ProfileValues values = config::model::ProfileValuesOf(image);
    for (std::size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        const uint32_t value = values[i];
        switch (config::model::ValueFormOf(setting)) {
        case config::model::ValueForm::Baud:
            // An index outside the table has no rate: the profile's text shows what is there.
            if (value < config::model::kBaudIndexCount) {
                document[setting.name] = config::model::kBaudTable[value].rate;
            } else {
                document[setting.name] = config::model::SettingValueText(setting, value);
            }
            break;
        case config::model::ValueForm::FrequencyRange:
        case config::model::ValueForm::Function:
            document[setting.name] = config::model::SettingValueText(setting, value);
            break;
        case config::model::ValueForm::Decimal:
        case config::model::ValueForm::Mask:
            document[setting.name] = value;
            break;
        }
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
        document["DIN" + std::to_string(bit)] = ((inputs >> bit) & 1u) != 0;
    }
    document["time"] = TimeStamp(when);
    return Dump(document);
}

std::string StatusPayload(uint32_t status, WallClock::time_point when) {
    json bits = json::object();
    for (std::size_t bit = 0; bit < kStatusBitCaptions.size(); ++bit) {
        if (std::string_view(kStatusBitCaptions[bit]) != "---") {
            bits[kStatusBitCaptions[bit]] = ((status >> bit) & 1u) != 0;
        }
    }
    return Dump(json{{"value", status}, {"bits", bits}, {"time", TimeStamp(when)}});
}

std::string OutputsPayload(uint8_t outputs, WallClock::time_point when) {
    return Dump(json{{"value", outputs}, {"time", TimeStamp(when)}});
}

std::string ErrorPayload(const std::string& command, const std::string& error,
                         WallClock::time_point when) {
    return Dump(json{{"command", command.substr(0, kMaxErrorText)},
                     {"error", error.substr(0, kMaxErrorText)},
                     {"time", TimeStamp(when)}});
}

std::string OnlinePayload(bool online) {
    return online ? "true" : "false";
}

} // namespace bridge
