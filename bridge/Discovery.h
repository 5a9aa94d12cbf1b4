#pragma once
// Home Assistant MQTT discovery: retained configuration messages under
// <prefix>/<component>/rt417_<site>_<module>/<object>/config, so that every module appears
// there as a device with its sensors, its outputs as switches and its buttons, without
// configuration on that side. The bridge is a device too (every module's via_device). An
// entity is available while both the bridge and its module are online.

#include "bridge/Config.h"

#include <string>
#include <vector>

namespace bridge {

struct DiscoveryMessage {
    std::string topic;
    std::string payload;
};

// The bridge's own device.
std::vector<DiscoveryMessage> BridgeDiscovery(const BridgeConfig& config);
// One module's device; ident (the identification text, empty while unknown) gives its
// manufacturer's code and software version.
std::vector<DiscoveryMessage> ModuleDiscovery(const BridgeConfig& config,
                                              const ModuleConfig& module, const std::string& ident);
// The bridge's and every module's, without identifications; nothing when discovery is off.
std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config);

// A name as Home Assistant takes it in a topic or an id: letters, digits, '-' and '_' kept,
// every other byte written as '_' and two hexadecimal digits.
std::string DiscoveryId(const std::string& name);

// The record of discovery topics a bridge published (a JSON list of topics), read and written.
std::string DiscoveryListPayload(const std::vector<std::string>& topics);
std::vector<std::string> ParseDiscoveryList(const std::string& payload);

} // namespace bridge
