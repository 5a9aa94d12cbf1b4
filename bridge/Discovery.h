#pragma once
// Home Assistant MQTT discovery: retained configuration messages under
// <prefix>/<component>/rt417_<site>_<module>/<object>/config, so that every module appears
// there as a device with its sensors, without configuration on that side. An entity is
// available while both the bridge and its module are online.

#include "bridge/Config.h"

#include <string>
#include <vector>

namespace bridge {

struct DiscoveryMessage {
    std::string topic;
    std::string payload;
};

std::vector<DiscoveryMessage> DiscoveryMessages(const BridgeConfig& config);

// A name as Home Assistant takes it in a topic or an id: letters, digits, '-' and '_' kept,
// every other byte written as '_' and two hexadecimal digits.
std::string DiscoveryId(const std::string& name);

} // namespace bridge
