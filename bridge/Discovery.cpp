/*
 * Turns a configuration into topic and payload pairs for Home Assistant and returns them to the
 * caller; nothing is sent from here. BridgeDiscovery and ModuleDiscovery each work out a device
 * id, a device block and the availability topics, then hand them to a DeviceEntities, whose Add
 * appends one finished message to the result. DiscoveryMessages joins both for the whole
 * configuration. Names pass through DiscoveryId on their way into ids and discovery topics, while
 * state and command topics come from Topics with the names as configured. The two list functions
 * at the end convert a set of topics to JSON text and back.
 */
#include "bridge/Discovery.h"

#include "bridge/Topics.h"
#include "data/LiveCaptions.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>

namespace bridge {

namespace {

using json = nlohmann::ordered_json;

constexpr const char* kModel = "RT-417";
constexpr const char* kHomepage = "https://rt417.example.org/";

// The indent of -1 keeps the text on one line. With the replace handler, bytes that are not valid
// UTF-8 become the replacement character; the default handler would throw instead.
std::string Dump(const json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Serves both as the bridge's own identifier and as every module's via_device, so the two must
// stay the same string for the link between the devices to hold. Site "lab 1" gives
// "rt417_lab_201_bridge", the blank being written as _20.
std::string BridgeDevice(const BridgeConfig& config) {
    return "rt417_" + DiscoveryId(config.site) + "_bridge";
}

json Origin() {
    return json{
        {"name", "rt417-bridge"}, {"sw_version", RT417_VERSION}, {"support_url", kHomepage}};
}

// The entities of one device, each a retained message.
class DeviceEntities {
public:
    // The configuration and the output vector are held by reference, so both must outlive this
    // object; the device id, its block and the availability topics are its own.
    DeviceEntities(const BridgeConfig& config, std::string device, json info,
                   std::vector<std::string> availability, std::vector<DiscoveryMessage>& out)
        : config_(config), device_(std::move(device)), info_(std::move(info)),
          availability_(std::move(availability)), out_(out) {}

    // One entity; `object` becomes part of its topic and unique id.
    void Add(const char* component, const std::string& object, json fields) {
        // The entity's name falls back to object when fields gives none.
        json payload{{"name", fields.value("name", object)},
                     {"unique_id", device_ + "_" + object},
                     {"object_id", device_ + "_" + object}};
        // Values in fields replace the three defaults above. The keys set after this call
        // overwrite fields in turn, so no entity can change its availability, device or origin.
        payload.update(fields);
        json availability = json::array();
        for (const std::string& topic : availability_) {
            availability.push_back(json{{"topic", topic}});
        }
        payload["availability"] = availability;
        // With "all", each listed topic must report online; one that is offline makes the entity
        // unavailable.
        payload["availability_mode"] = "all";
        payload["device"] = info_;
        payload["origin"] = Origin();
        // With prefix "homeassistant", a sensor "period" of device "rt417_lab_m1" goes to
        // homeassistant/sensor/rt417_lab_m1/period/config.
        out_.push_back(DiscoveryMessage{config_.discovery.prefix + "/" + component + "/" + device_ +
                                            "/" + object + "/config",
                                        Dump(payload)});
    }

private:
    const BridgeConfig& config_;
    std::string device_;
    json info_;
    std::vector<std::string> availability_;
    std::vector<DiscoveryMessage>& out_;
};

// Builds a template whose result matches the ON and OFF payloads that binary sensors expect by
// default and that the switches below declare. "value_json.DIN3" becomes {{ 'ON' if
// value_json.DIN3 else 'OFF' }}.
std::string OnOff(const std::string& expression) {
    return "{{ 'ON' if " + expression + " else 'OFF' }}";
}

} // namespace

std::vector<DiscoveryMessage> BridgeDiscovery(const BridgeConfig& config) {
    std::vector<DiscoveryMessage> out;
    const Topics topics(config.site, config.topicPrefix);
    const std::string device = BridgeDevice(config);
    DeviceEntities entities(config, device,
                            json{{"identifiers", json::array({device})},
                                 {"name", "rt417-bridge " + config.site},
                                 {"manufacturer", "RT-417 tool developers"},
                                 {"model", "rt417-bridge"},
                                 {"sw_version", RT417_VERSION}},
                            {topics.BridgeOnline()}, out);
    const std::string state = topics.Bridge(leaf::kState);
    // Each key is both the entity's object id and the field its template reads from the shared
    // state topic, so renaming one here also changes which field is read.
    const struct {
        const char* key;
        const char* name;
    } counters[] = {{"modules_online", "Modules online"}, {"polls", "Polls"},
                    {"failed", "Failed polls"},           {"behind", "Polls behind"},
                    {"dropped", "Dropped samples"},       {"commands", "Commands"}};
    // The number of modules online can fall as well as rise, so it is a measurement. The others
    // are running totals, for which Home Assistant takes a drop as a restart of the count.
    for (const auto& counter : counters) {
        entities.Add(
            "sensor", counter.key,
            json{{"name", counter.name},
                 {"state_topic", state},
                 {"value_template", std::string("{{ value_json.") + counter.key + " }}"},
                 {"state_class", std::string(counter.key) == "modules_online" ? "measurement"
                                                                              : "total_increasing"},
                 {"entity_category", "diagnostic"}});
    }
    return out;
}

// The entities follow the module's configuration: a poll interval that is absent, an empty profile
// or writes being off leaves out the matching group.
std::vector<DiscoveryMessage>
ModuleDiscovery(const BridgeConfig& config, const ModuleConfig& module, const std::string& ident) {
    std::vector<DiscoveryMessage> out;
    const Topics topics(config.site, config.topicPrefix);
    const std::string device = "rt417_" + DiscoveryId(config.site) + "_" + DiscoveryId(module.name);
    json info{{"identifiers", json::array({device})},
              {"name", config.site + " " + module.name},
              {"model", kModel},
              {"via_device", BridgeDevice(config)}};
    // "RT417SIM v.1.02": the module's maker's code, then its firmware's version.
    const std::size_t blank = ident.find(' ');
    // "RT417SIM v.1.02" is split into "RT417SIM" and "v.1.02". A text without a blank is used
    // whole for both fields, and an empty one leaves both out.
    if (!ident.empty()) {
        info["manufacturer"] = ident.substr(0, blank);
        info["sw_version"] = blank == std::string::npos ? ident : ident.substr(blank + 1);
    }
    DeviceEntities entities(config, device, info,
                            {topics.BridgeOnline(), topics.Module(module.name, leaf::kOnline)},
                            out);
    const auto state = [&](const char* leafName) { return topics.Module(module.name, leafName); };
    if (module.poll.frequency) {
        const struct {
            const char* key;
            const char* name;
            const char* unit;
            const char* deviceClass; // Home Assistant's, for its units and statistics
        } values[] = {{"frequency", "Frequency", "Hz", "frequency"},
                      {"period", "Period", "s", "duration"},
                      {"converted", "Converted value", nullptr, nullptr}};
        for (const auto& value : values) {
            json fields{{"name", value.name},
                        {"state_topic", state(leaf::kFrequency)},
                        {"value_template", std::string("{{ value_json.") + value.key + " }}"},
                        {"state_class", "measurement"}};
            // The converted value has neither unit nor device class, so these keys are left out of
            // its payload altogether.
            if (value.unit != nullptr) {
                fields["unit_of_measurement"] = value.unit;
            }
            if (value.deviceClass != nullptr) {
                fields["device_class"] = value.deviceClass;
            }
            entities.Add("sensor", value.key, fields);
        }
    }
    if (module.poll.inputs) {
        // One name per bit, DIN0 to DIN7, serves as object id, display name and JSON field.
        for (int bit = 0; bit < 8; ++bit) {
            const std::string name = "DIN" + std::to_string(bit);
            entities.Add("binary_sensor", name,
                         json{{"name", name},
                              {"state_topic", state(leaf::kInputs)},
                              {"value_template", OnOff("value_json." + name)}});
        }
    }
    if (module.poll.status) {
        // Each caption becomes part of the topic and the template, as in value_json.bits.NAME. The
        // caption "---" gets no entity.
        for (const char* name : data::kStatusBitCaptions) {
            if (std::string(name) == "---") {
                continue;
            }
            entities.Add("binary_sensor", std::string("status_") + name,
                         json{{"name", std::string("Status ") + name},
                              {"state_topic", state(leaf::kStatus)},
                              {"value_template", OnOff(std::string("value_json.bits.") + name)}});
        }
    }
    // Home Assistant shows ON in the "problem" class as a fault, hence the negation: in_sync false
    // gives ON.
    if (!module.profile.empty()) {
        // On while the module differs from its profile.
        entities.Add("binary_sensor", "drift",
                     json{{"name", "Configuration drift"},
                          {"state_topic", state(leaf::kDrift)},
                          {"device_class", "problem"},
                          {"entity_category", "diagnostic"},
                          {"value_template", OnOff("not value_json.in_sync")}});
    }
    // Each switch has its own command topic, but all eight read their state from the one outputs
    // topic, picking out their DOUT field.
    if (module.writes) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const std::string name = "DOUT" + std::to_string(bit);
            entities.Add(
                "switch", name,
                json{{"name", name},
                     {"state_topic", state(leaf::kOutputs)},
                     {"value_template", OnOff("value_json." + name)},
                     {"command_topic", topics.Command(module.name, CommandKind::SetOutput, bit)},
                     {"payload_on", "ON"},
                     {"payload_off", "OFF"}});
        }
        entities.Add("button", "status_clear",
                     json{{"name", "Clear status"},
                          {"command_topic", topics.Command(module.name, CommandKind::ClearStatus)},
                          {"payload_press", "true"}});
    }
    return out;
}

// Identifications are passed as empty here. Topics and ids do not depend on them, so a later
// ModuleDiscovery call with the text yields the same topics with fuller payloads.
std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config) {
    std::vector<DiscoveryMessage> out;
    if (!config.discovery.enabled) {
        return out;
    }
    out = BridgeDiscovery(config);
    for (const BusConfig& bus : config.buses) {
        for (const ModuleConfig& module : bus.modules) {
            std::vector<DiscoveryMessage> entities = ModuleDiscovery(config, module, "");
            out.insert(out.end(), entities.begin(), entities.end());
        }
    }
    return out;
}

std::string DiscoveryId(const std::string& name) {
    std::string id;
    for (const char c : name) {
        // Needed for bytes above 127: where char is signed they would be negative, which isalnum
        // does not accept and which %02x would print with leading f digits.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
            id += c;
        } else {
            // Room for the underscore, two digits and the closing null. A two-byte letter such as
            // C3 A9 becomes "_c3_a9", one group per byte.
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", byte);
            id += hex;
        }
    }
    return id;
}

// An empty vector gives "[]", which ParseDiscoveryList reads back as an empty list.
std::string DiscoveryListPayload(const std::vector<std::string>& topics) {
    return Dump(json(topics));
}

std::vector<std::string> ParseDiscoveryList(const std::string& payload) {
    std::vector<std::string> topics;
    // Passing false turns off exceptions: malformed or empty text gives a discarded value, which
    // is not an array, so the result is empty. Elements that are not strings are skipped.
    const json document = json::parse(payload, nullptr, false);
    if (document.is_array()) {
        for (const json& topic : document) {
            if (topic.is_string()) {
                topics.push_back(topic.get<std::string>());
            }
        }
    }
    return topics;
}

} // namespace bridge
