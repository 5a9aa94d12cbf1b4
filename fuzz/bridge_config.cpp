// Fuzzes the bridge's configuration file (rt417-bridge --config, --check). Input: the bytes of
// the file. Any bytes give a configuration or an error, never an exception. An error either says
// the text is no JSON, or names a place of the document: a path of keys and list positions
// that stands in it ("buses[0].modules[1].address"), a key given twice or unknown there, or a
// key missing from an object that stands. A configuration read keeps the rules the bridge
// relies on: names usable as topic levels, a link in its canonical text, polls in range, and
// no text cut short by a zero byte.

#include "bridge/Config.h"
#include "config/model/BaudTable.h"
#include "fuzz/FuzzCheck.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using fuzz::Require;
using nlohmann::json;

namespace {

// Whether error, from `at` on, continues the path through value and then ": <what>". A key
// absent from an object may end the path only when the error says it is missing.
bool NamesAPlace(const json& value, std::string_view error, bool top) {
    if (!top && error.substr(0, 2) == ": ") {
        return true;
    }
    if (value.is_array() && error.substr(0, 1) == "[") {
        const std::size_t close = error.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        const std::string digits(error.substr(1, close - 1));
        if (digits.empty() || digits.size() > 9 ||
            !std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        const std::size_t index = std::stoul(digits);
        return index < value.size() && NamesAPlace(value[index], error.substr(close + 1), false);
    }
    if (!value.is_object()) {
        return false;
    }
    if (!top) {
        if (error.substr(0, 1) != ".") {
            return false;
        }
        error.remove_prefix(1);
    }
    // Keys may hold '.', '[' and ": " themselves: every key that fits is tried.
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        if (error.substr(0, key.size()) == key &&
            NamesAPlace(*it, error.substr(key.size()), false)) {
            return true;
        }
    }
    // A missing key is one of the configuration's own names: lower case and '_'.
    const std::size_t missing = error.find(": missing");
    const std::string_view key = error.substr(0, missing);
    return missing != std::string_view::npos && !key.empty() &&
           std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }) &&
           !value.contains(std::string(key));
}

bool IsPlaceError(const json& document, const std::string& error) {
    if (error.rfind("(top): ", 0) == 0) {
        return true;
    }
    return NamesAPlace(document, error, true);
}

// The texts go on to C strings: a zero byte would cut them short.
bool Whole(const std::string& text) {
    return text.find('\0') == std::string::npos;
}

void CheckConfig(const bridge::BridgeConfig& config) {
    const bridge::BrokerConfig& broker = config.broker;
    Require(Whole(config.topicPrefix) && Whole(broker.host) && Whole(broker.clientId) &&
            Whole(broker.username) && Whole(broker.passwordFile) && Whole(config.discovery.prefix));
    Require(!broker.tls || (Whole(broker.tls->caFile) && Whole(broker.tls->certFile) &&
                            Whole(broker.tls->keyFile)));
    Require(bridge::IsTopicLevel(config.site) && !config.buses.empty());
    Require(config.broker.reconnectMin <= config.broker.reconnectMax &&
            !config.broker.host.empty());
    std::set<std::string> busNames;
    std::set<std::string> moduleNames;
    for (const bridge::BusConfig& bus : config.buses) {
        Require(bridge::IsTopicLevel(bus.name) && busNames.insert(bus.name).second);
        Require(bus.linkText == config::model::LinkChoiceText(bus.link) && Whole(bus.linkText));
        const auto again = config::model::ParseLinkChoice(bus.linkText);
        Require(again && *again == bus.link);
        Require(
            std::any_of(config::model::kBaudTable.begin(), config::model::kBaudTable.end(),
                        [&](const config::model::BaudRow& row) { return row.rate == bus.baud; }));
        Require(!bus.modules.empty());
        std::set<unsigned> addresses;
        for (const bridge::ModuleConfig& module : bus.modules) {
            Require(bridge::IsTopicLevel(module.name) && moduleNames.insert(module.name).second);
            Require(addresses.insert(module.address).second);
            Require(module.poll.frequency || module.poll.inputs || module.poll.status);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bridge::ConfigResult result;
    try {
        result = bridge::ParseConfig(text, "/etc/rt417");
    } catch (...) {
        Require(false);
    }
    if (result.config) {
        Require(result.error.empty());
        CheckConfig(*result.config);
        return 0;
    }
    Require(!result.error.empty());
    // The same text read by a plain JSON reader (where a key given twice keeps its last value):
    // what the error names must stand in it.
    const json document = json::parse(text, nullptr, false, true);
    if (document.is_discarded()) {
        Require(result.error == "not valid JSON");
        return 0;
    }
    Require(IsPlaceError(document, result.error));
    return 0;
}
