/*
 * Builds the bridge's configuration from a JSON file, checking it on the way, so that a result
 * holds either a complete configuration or one error text. LoadConfig reads the file and hands its
 * text to ParseConfig, which parses it and lets ReadDocument descend through broker, buses and
 * modules. Each level wraps its JSON object in an ObjectReader, asks for its keys and then calls
 * Finish. The first problem throws a ConfigError carrying the place in the document, which
 * ParseConfig turns into the error text. Relative file names are resolved against the directory of
 * the configuration file.
 */
#include "bridge/Config.h"

#include "bridge/StrictJson.h"
#include "bridge/Topics.h"
#include "config/model/BaudTable.h"
#include "config/model/Profile.h"
#include "platform/WholeFile.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace bridge {

namespace {

using nlohmann::json;

// A configuration error: where in the document, and what is wrong there.
struct ConfigError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One JSON object of the document, read key by key; Finish refuses the keys nobody asked for.
class ObjectReader {
public:
    // Keeps a reference to the JSON value, not a copy, so the parsed document must outlive the
    // reader.
    ObjectReader(const json& value, std::string path) : value_(value), path_(std::move(path)) {
        if (!value_.is_object()) {
            Fail(path_, "expected an object");
        }
    }

    // Never returns, which is why callers may use a pointer or optional right after the check that
    // calls it. Static, so that helpers and checks spanning several objects can use it with a
    // place of their own.
    [[noreturn]] static void Fail(const std::string& where, const std::string& what) {
        throw ConfigError((where.empty() ? std::string("(top)") : where) + ": " + what);
    }

    // The top object has an empty path, so its key "site" stays "site", while "baud" under
    // "buses[0]" becomes "buses[0].baud".
    std::string Where(const std::string& key) const {
        return path_.empty() ? key : path_ + "." + key;
    }

    // The key is noted as known even when it is absent; Finish relies on this, so every key a
    // section supports has to be looked up through here, directly or by way of the typed getters.
    // The pointer returned points into the document.
    const json* Find(const std::string& key) {
        known_.insert(key);
        const auto it = value_.find(key);
        return it == value_.end() ? nullptr : &*it;
    }

    const json& Require(const std::string& key) {
        const json* found = Find(key);
        if (found == nullptr) {
            Fail(Where(key), "missing");
        }
        return *found;
    }

    std::optional<std::string> Text(const std::string& key) {
        const json* found = Find(key);
        if (found == nullptr) {
            return std::nullopt;
        }
        if (!found->is_string()) {
            Fail(Where(key), "expected a text");
        }
        std::string text = found->get<std::string>();
        // Texts end up in C strings (host, files, link address): a zero byte would cut them.
        if (text.find('\0') != std::string::npos) {
            Fail(Where(key), "holds a zero byte (\\u0000)");
        }
        return text;
    }

    std::optional<bool> Flag(const std::string& key) {
        const json* found = Find(key);
        if (found == nullptr) {
            return std::nullopt;
        }
        if (!found->is_boolean()) {
            Fail(Where(key), "expected true or false");
        }
        return found->get<bool>();
    }

    // An absent key gives nullopt, so callers can add their default with value_or; that default
    // does not pass the range check.
    std::optional<uint64_t> Number(const std::string& key, uint64_t min, uint64_t max) {
        const json* found = Find(key);
        if (found == nullptr) {
            return std::nullopt;
        }
        return NumberOf(*found, Where(key), min, max);
    }

    static uint64_t NumberOf(const json& value, const std::string& where, uint64_t min,
                             uint64_t max) {
        // The sign is tested before the value is read as unsigned, since -1 would otherwise turn
        // into a huge number. A number written with a fraction, such as 1000.0, is not an integer
        // to the JSON library and is refused too.
        if (!value.is_number_integer() ||
            (value.is_number_integer() && !value.is_number_unsigned() &&
             value.get<int64_t>() < 0) ||
            value.get<uint64_t>() < min || value.get<uint64_t>() > max) {
            Fail(where,
                 "expected a whole number " + std::to_string(min) + "-" + std::to_string(max));
        }
        return value.get<uint64_t>();
    }

    // Call it after the last lookup: a key not asked for by then counts as unknown. A misspelt
    // optional key is thus reported instead of silently leaving the default in force.
    void Finish() const {
        for (auto it = value_.begin(); it != value_.end(); ++it) {
            if (known_.count(it.key()) == 0) {
                Fail(Where(it.key()), "unknown key");
            }
        }
    }

private:
    const json& value_;
    std::string path_;
    std::set<std::string> known_;
};

// One day, 86,400,000 ms: the upper limit shared by the poll, reconnect, retry, drift and state
// intervals.
constexpr uint64_t kMaxIntervalMs = 24ull * 3600 * 1000;

// An empty name stays empty, so "not given" can still be told from a path afterwards. With the
// base "/etc/bridge", "../ca.pem" becomes "/etc/ca.pem"; this works on the text alone and does not
// look at the disk.
std::string Absolute(const std::string& file, const std::string& baseDirectory) {
    if (file.empty() || std::filesystem::path(file).is_absolute()) {
        return file;
    }
    return (std::filesystem::path(baseDirectory) / file).lexically_normal().string();
}

std::string RequireTopicLevel(ObjectReader& reader, const std::string& key) {
    const std::optional<std::string> name = reader.Text(key);
    if (!name) {
        ObjectReader::Fail(reader.Where(key), "missing");
    }
    if (!IsTopicLevel(*name)) {
        ObjectReader::Fail(reader.Where(key),
                           "\"" + *name +
                               "\" cannot be a topic level (1-64 bytes, no blank, '/', '+', "
                               "'#', not starting with '$')");
    }
    return *name;
}

// The section is optional, but once present it needs a CA file. An empty text counts as not given
// for all three files.
TlsConfig ReadTls(const json& value, const std::string& path, const std::string& base) {
    ObjectReader reader(value, path);
    TlsConfig tls;
    const std::optional<std::string> ca = reader.Text("ca_file");
    if (!ca || ca->empty()) {
        ObjectReader::Fail(reader.Where("ca_file"), "missing");
    }
    tls.caFile = Absolute(*ca, base);
    tls.certFile = Absolute(reader.Text("cert_file").value_or(""), base);
    tls.keyFile = Absolute(reader.Text("key_file").value_or(""), base);
    // True when exactly one of the two is given; both or neither pass.
    if (tls.certFile.empty() != tls.keyFile.empty()) {
        ObjectReader::Fail(path, "cert_file and key_file go together");
    }
    reader.Finish();
    return tls;
}

BrokerConfig ReadBroker(const json& value, const std::string& base) {
    ObjectReader reader(value, "broker");
    BrokerConfig broker;
    broker.host = reader.Text("host").value_or(broker.host);
    if (broker.host.empty()) {
        ObjectReader::Fail(reader.Where("host"), "empty");
    }
    broker.port = static_cast<uint16_t>(reader.Number("port", 1, 65535).value_or(broker.port));
    broker.clientId = reader.Text("client_id").value_or("");
    // Counts bytes, not characters: up to 92 are accepted.
    if (broker.clientId.size() > 23 * 4) {
        ObjectReader::Fail(reader.Where("client_id"), "too long");
    }
    broker.keepAliveSeconds = static_cast<uint16_t>(
        reader.Number("keepalive", 5, 3600).value_or(broker.keepAliveSeconds));
    broker.username = reader.Text("username").value_or("");
    broker.passwordFile = Absolute(reader.Text("password_file").value_or(""), base);
    if (!broker.passwordFile.empty() && broker.username.empty()) {
        ObjectReader::Fail(reader.Where("password_file"), "needs a username");
    }
    if (const json* tls = reader.Find("tls")) {
        broker.tls = ReadTls(*tls, reader.Where("tls"), base);
    }
    broker.reconnectMin = Milliseconds(
        reader.Number("reconnect_min", 100, kMaxIntervalMs).value_or(broker.reconnectMin.count()));
    broker.reconnectMax = Milliseconds(
        reader.Number("reconnect_max", 100, kMaxIntervalMs).value_or(broker.reconnectMax.count()));
    // Compares the values after the defaults are filled in, so giving only reconnect_min can fail
    // here when it lies above the default maximum.
    if (broker.reconnectMax < broker.reconnectMin) {
        ObjectReader::Fail(reader.Where("reconnect_max"), "below reconnect_min");
    }
    reader.Finish();
    return broker;
}

DiscoveryConfig ReadDiscovery(const json& value) {
    ObjectReader reader(value, "home_assistant");
    DiscoveryConfig discovery;
    // A "home_assistant" object that does not mention "discovery" turns it on; without the object,
    // ReadDocument leaves the defaults of DiscoveryConfig in place.
    discovery.enabled = reader.Flag("discovery").value_or(true);
    // Looked up first because RequireTopicLevel treats an absent key as an error, whereas here
    // absence keeps the default prefix.
    if (reader.Find("prefix") != nullptr) {
        discovery.prefix = RequireTopicLevel(reader, "prefix");
    }
    reader.Finish();
    return discovery;
}

PollConfig ReadPoll(const json& value, const std::string& path) {
    ObjectReader reader(value, path);
    PollConfig poll;
    // An absent key yields no interval, meaning that item is not polled. A "poll" object therefore
    // replaces the one-second defaults of ReadModule as a whole: {"inputs": 200} polls the inputs
    // and nothing else.
    auto interval = [&](const char* key) -> std::optional<Milliseconds> {
        const std::optional<uint64_t> ms = reader.Number(key, 50, kMaxIntervalMs);
        return ms ? std::optional<Milliseconds>(Milliseconds(*ms)) : std::nullopt;
    };
    poll.frequency = interval("frequency");
    poll.inputs = interval("inputs");
    poll.status = interval("status");
    // Runs before the check for an empty poll, so a misspelt "input" is named as an unknown key
    // rather than reported as polling nothing.
    reader.Finish();
    if (!poll.frequency && !poll.inputs && !poll.status) {
        ObjectReader::Fail(path, "polls nothing (give frequency, inputs or status)");
    }
    return poll;
}

ModuleConfig ReadModule(const json& value, const std::string& path, const std::string& base) {
    ObjectReader reader(value, path);
    ModuleConfig module;
    // The address has no default, so it goes through Require; the range 0-255 keeps the cast to
    // one byte from cutting anything off.
    module.address = static_cast<uint8_t>(
        ObjectReader::NumberOf(reader.Require("address"), reader.Where("address"), 0, 255));
    module.name = RequireTopicLevel(reader, "name");
    // A module accepts writes only where the configuration says so.
    module.writes = reader.Flag("writes").value_or(false);
    if (const std::optional<std::string> profile = reader.Text("profile")) {
        if (profile->empty()) {
            ObjectReader::Fail(reader.Where("profile"), "empty");
        }
        // Read at start and at --check: a bad profile is refused naming its file and line.
        module.profile = Absolute(*profile, base);
        // The file is read while the configuration is being parsed, so parsing depends on the
        // disk, and a missing or faulty profile fails the whole configuration.
        std::string error;
        module.desired = config::model::ReadProfileFile(module.profile, error);
        if (!module.desired) {
            ObjectReader::Fail(reader.Where("profile"), error);
        }
    }
    if (const json* poll = reader.Find("poll")) {
        module.poll = ReadPoll(*poll, reader.Where("poll"));
    } else {
        const Milliseconds second(1000);
        module.poll = PollConfig{second, second, second};
    }
    reader.Finish();
    return module;
}

BusConfig ReadBus(const json& value, const std::string& path, const std::string& base) {
    ObjectReader reader(value, path);
    BusConfig bus;
    bus.name = RequireTopicLevel(reader, "name");
    const std::optional<std::string> link = reader.Text("link");
    if (!link || link->empty()) {
        ObjectReader::Fail(reader.Where("link"), "missing");
    }
    std::string why;
    const std::optional<config::model::LinkChoice> choice =
        config::model::ParseLinkChoice(*link, &why);
    if (!choice) {
        ObjectReader::Fail(reader.Where("link"), why);
    }
    bus.link = *choice;
    // The text is made from the parsed choice, not copied from the document, so it follows the
    // form LinkChoiceText gives whatever way the link was written.
    bus.linkText = config::model::LinkChoiceText(*choice);
    bus.baud = static_cast<uint32_t>(reader.Number("baud", 1, 10000000).value_or(bus.baud));
    // The range above only keeps the number within 32 bits; the table decides which rates count.
    // 9601 passes the first check and fails here.
    if (std::none_of(config::model::kBaudTable.begin(), config::model::kBaudTable.end(),
                     [&](const config::model::BaudRow& row) { return row.rate == bus.baud; })) {
        ObjectReader::Fail(reader.Where("baud"), "not a rate of the module (600 ... 115200 Bd)");
    }
    bus.udpTimeoutMs =
        static_cast<uint32_t>(reader.Number("timeout", 1, 60000).value_or(bus.udpTimeoutMs));
    bus.offlineAfter =
        static_cast<unsigned>(reader.Number("offline_after", 1, 1000).value_or(bus.offlineAfter));
    bus.retryMax = Milliseconds(
        reader.Number("retry_max", 100, kMaxIntervalMs).value_or(bus.retryMax.count()));
    bus.driftInterval = Milliseconds(
        reader.Number("drift_interval", 1000, kMaxIntervalMs).value_or(bus.driftInterval.count()));
    const json& modules = reader.Require("modules");
    if (!modules.is_array() || modules.empty()) {
        ObjectReader::Fail(reader.Where("modules"), "expected a list of at least one module");
    }
    // Addresses need to be unique within one bus only; the set starts empty for each bus, so two
    // buses may both have a module at address 1.
    std::set<uint8_t> addresses;
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const std::string where = reader.Where("modules") + "[" + std::to_string(i) + "]";
        bus.modules.push_back(ReadModule(modules[i], where, base));
        if (!addresses.insert(bus.modules.back().address).second) {
            ObjectReader::Fail(where + ".address", "another module of this bus has it");
        }
    }
    reader.Finish();
    return bus;
}

BridgeConfig ReadDocument(const json& document, const std::string& base) {
    ObjectReader reader(document, "");
    BridgeConfig config;
    config.site = RequireTopicLevel(reader, "site");
    if (const std::optional<std::string> prefix = reader.Text("topic_prefix")) {
        config.topicPrefix = *prefix;
        std::size_t start = 0;
        for (;;) {
            const std::size_t slash = config.topicPrefix.find('/', start);
            // Checks one level per turn. For "a/b" the first turn tests "a"; in the second no
            // slash is found and substr runs to the end, testing "b". An empty prefix, a leading
            // or trailing slash and a double slash all produce an empty level and are refused.
            if (!IsTopicLevel(config.topicPrefix.substr(start, slash - start))) {
                ObjectReader::Fail("topic_prefix",
                                   "\"" + config.topicPrefix +
                                       "\" is not one or more topic levels joined by '/'");
            }
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
    }
    config.stateInterval = Milliseconds(reader.Number("state_interval", 1000, kMaxIntervalMs)
                                            .value_or(config.stateInterval.count()));
    // Without "broker": a broker on this machine at 1883, every key's default.
    if (const json* broker = reader.Find("broker")) {
        config.broker = ReadBroker(*broker, base);
    }
    if (const json* discovery = reader.Find("home_assistant")) {
        config.discovery = ReadDiscovery(*discovery);
    }
    const std::optional<std::string> journal = reader.Text("journal");
    // An empty text is refused because an empty journal path in a bus stands for "no journal";
    // that state comes only from leaving the key out.
    if (journal && journal->empty()) {
        ObjectReader::Fail("journal", "empty");
    }
    const json& buses = reader.Require("buses");
    if (!buses.is_array() || buses.empty()) {
        ObjectReader::Fail("buses", "expected a list of at least one bus");
    }
    std::set<std::string> busNames;
    std::set<std::string> moduleNames;
    for (std::size_t i = 0; i < buses.size(); ++i) {
        const std::string where = "buses[" + std::to_string(i) + "]";
        config.buses.push_back(ReadBus(buses[i], where, base));
        // The one journal setting is copied into each bus, so all buses share the same file.
        config.buses.back().journal = journal ? Absolute(*journal, base) : std::string();
        if (!busNames.insert(config.buses.back().name).second) {
            ObjectReader::Fail(where + ".name", "another bus has it");
        }
        // Module names are topic levels under the site, so they are unique across buses.
        for (const ModuleConfig& module : config.buses.back().modules) {
            // The set spans all buses, so a repeat is caught within a bus as well as between two.
            // A reserved name gives the same message as a duplicate.
            if (IsReservedModuleName(module.name) || !moduleNames.insert(module.name).second) {
                ObjectReader::Fail(where + ".modules",
                                   "module name \"" + module.name + "\" is taken");
            }
        }
    }
    reader.Finish();
    return config;
}

} // namespace

// The limit of 64 is in bytes. '/' separates MQTT levels, and '+' and '#' are wildcards, so none
// of them may occur inside a name; '$' is refused only at the start.
bool IsTopicLevel(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '$') {
        return false;
    }
    for (const char c : name) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and fall
        // under the 0x20 test, which would refuse every non-ASCII UTF-8 name.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '/' || c == '+' || c == '#') {
            return false;
        }
    }
    return true;
}

// Compares the site, the topic prefix and the broker settings only; differences in discovery,
// state interval or buses still give true. Files are compared by path, so new contents under the
// same name go unnoticed here. A setting added to BrokerConfig has to be added here as well.
bool SameBrokerAndTopics(const BridgeConfig& a, const BridgeConfig& b) {
    const BrokerConfig& x = a.broker;
    const BrokerConfig& y = b.broker;
    // The first comparison makes sure both sides have TLS or neither does, so y.tls can be
    // dereferenced whenever x.tls is set.
    const bool sameTls =
        x.tls.has_value() == y.tls.has_value() &&
        (!x.tls || (x.tls->caFile == y.tls->caFile && x.tls->certFile == y.tls->certFile &&
                    x.tls->keyFile == y.tls->keyFile));
    return a.site == b.site && a.topicPrefix == b.topicPrefix && x.host == y.host &&
           x.port == y.port && x.clientId == y.clientId &&
           x.keepAliveSeconds == y.keepAliveSeconds && x.username == y.username &&
           x.passwordFile == y.passwordFile && sameTls && x.reconnectMin == y.reconnectMin &&
           x.reconnectMax == y.reconnectMax;
}

ConfigResult ParseConfig(const std::string& text, const std::string& baseDirectory) {
    ConfigResult result;
    const StrictJson parsed = ParseStrictJson(text, true);
    if (!parsed.document) {
        result.error = parsed.error;
        return result;
    }
    try {
        // If ReadDocument throws, the assignment does not happen and config stays empty, which is
        // how callers recognise a failure. Exceptions other than ConfigError pass through to the
        // caller.
        result.config = ReadDocument(*parsed.document, baseDirectory);
    } catch (const ConfigError& error) {
        result.error = error.what();
    }
    return result;
}

ConfigResult LoadConfig(const std::string& path) {
    std::string text;
    switch (platform::ReadWholeFile(path, text)) {
    case platform::ReadOutcome::Read:
        break;
    case platform::ReadOutcome::Missing:
        return ConfigResult{std::nullopt, path + ": no such file"};
    case platform::ReadOutcome::Failed:
        return ConfigResult{std::nullopt, path + ": cannot be read"};
    }
    // For "conf/bridge.json" the base is "conf". A bare "bridge.json" has an empty parent, so its
    // relative names stay relative to the working directory.
    ConfigResult result = ParseConfig(text, std::filesystem::path(path).parent_path().string());
    if (!result.config) {
        // Puts the file in front of the place, giving for example "bridge.json: buses[0].link:
        // missing".
        result.error = path + ": " + result.error;
    }
    return result;
}

} // namespace bridge
