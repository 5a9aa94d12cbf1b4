#include "bridge/Discovery.h"

#include "bridge/Topics.h"
#include "data/LiveCaptions.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdio>

namespace bridge {

namespace {

using json = nlohmann::ordered_json;

class ModuleEntities {
public:
    ModuleEntities(const BridgeConfig& config, const ModuleConfig& module,
                   std::vector<DiscoveryMessage>& out)
        : config_(config), module_(module), topics_(config.site), out_(out),
          device_("rt417_" + DiscoveryId(config.site) + "_" + DiscoveryId(module.name)) {}

    // One entity; `object` becomes part of its topic and unique id.
    void Add(const char* component, const std::string& object, json fields) {
        json payload{{"name", fields.value("name", object)},
                     {"unique_id", device_ + "_" + object},
                     {"object_id", device_ + "_" + object}};
        payload.update(fields);
        payload["availability"] =
            json::array({json{{"topic", topics_.BridgeOnline()}},
                         json{{"topic", topics_.Module(module_.name, leaf::kOnline)}}});
        payload["availability_mode"] = "all";
        payload["payload_available"] = "true";
        payload["payload_not_available"] = "false";
        payload["device"] = json{{"identifiers", json::array({device_})},
                                 {"name", config_.site + " " + module_.name},
                                 {"model", "RT-417"}};
        out_.push_back(DiscoveryMessage{
            config_.discovery.prefix + "/" + component + "/" + device_ + "/" + object + "/config",
            payload.dump(-1, ' ', false, json::error_handler_t::replace)});
    }

    std::string State(const char* leafName) const { return topics_.Module(module_.name, leafName); }
    std::string Command(CommandKind kind) const { return topics_.Command(module_.name, kind); }

private:
    const BridgeConfig& config_;
    const ModuleConfig& module_;
    Topics topics_;
    std::vector<DiscoveryMessage>& out_;
    std::string device_;
};

std::string OnOff(const std::string& expression) {
    return "{{ 'ON' if " + expression + " else 'OFF' }}";
}

void AddModule(const BridgeConfig& config, const ModuleConfig& module,
               std::vector<DiscoveryMessage>& out) {
    ModuleEntities entities(config, module, out);
    if (module.poll.frequency) {
        const std::string state = entities.State(leaf::kFrequency);
        const struct {
            const char* key;
            const char* name;
            const char* unit;
        } values[] = {{"frequency", "Frequency", "Hz"},
                      {"period", "Period", "s"},
                      {"converted", "Converted value", nullptr}};
        for (const auto& value : values) {
            json fields{{"name", value.name},
                        {"state_topic", state},
                        {"value_template", std::string("{{ value_json.") + value.key + " }}"},
                        {"state_class", "measurement"}};
            if (value.unit != nullptr) {
                fields["unit_of_measurement"] = value.unit;
            }
            entities.Add("sensor", value.key, fields);
        }
    }
    if (module.poll.inputs) {
        for (int bit = 0; bit < 8; ++bit) {
            const std::string name = "DIN" + std::to_string(bit);
            entities.Add("binary_sensor", name,
                         json{{"name", name},
                              {"state_topic", entities.State(leaf::kInputs)},
                              {"value_template", OnOff("value_json." + name)}});
        }
    }
    if (module.poll.status) {
        for (const char* name : kStatusBitCaptions) {
            if (std::string(name) == "---") {
                continue;
            }
            entities.Add("binary_sensor", std::string("status_") + name,
                         json{{"name", std::string("Status ") + name},
                              {"state_topic", entities.State(leaf::kStatus)},
                              {"value_template", OnOff(std::string("value_json.bits.") + name)}});
        }
    }
    if (module.writes) {
        entities.Add("button", "status_clear",
                     json{{"name", "Clear status"},
                          {"command_topic", entities.Command(CommandKind::ClearStatus)},
                          {"payload_press", "true"}});
    }
}

} // namespace

std::string DiscoveryId(const std::string& name) {
    std::string id;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) != 0 || c == '-' || c == '_') {
            id += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "_%02x", byte);
            id += hex;
        }
    }
    return id;
}

std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config) {
    std::vector<DiscoveryMessage> out;
    if (!config.discovery.enabled) {
        return out;
    }
    for (const BusConfig& bus : config.buses) {
        for (const ModuleConfig& module : bus.modules) {
            AddModule(config, module, out);
        }
    }
    return out;
}

} // namespace bridge
