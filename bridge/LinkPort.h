#pragma once
// A bus reached through its link driver library: the BusPort of the running service.

#include "bridge/BusPort.h"
#include "bridge/Config.h"

#include <memory>
#include <string>

namespace bridge {

// The port of one of the configuration's buses.
std::unique_ptr<BusPort> MakeLinkPort(const BusConfig& bus);

// Whether the buses' links can be served together: no link named twice. False with a reason.
bool CheckLinks(const BridgeConfig& config, std::string& error);

} // namespace bridge
