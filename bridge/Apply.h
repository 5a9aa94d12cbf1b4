#pragma once
// Applying a module's desired profile: what to write (the drift, address and baud rate kept)
// and the messages that tell how it went.

#include "bridge/Drift.h"
#include "journal/Entry.h"

#include <string>
#include <vector>

namespace bridge {

struct ApplyPlan {
    data::ConfigImage target; // the module's image with the profile's values
    std::vector<const config::model::Setting*> settings; // to write, in order
    std::vector<journal::Change> changes; // each, before (module) and after (profile)
};

ApplyPlan PlanApply(const config::model::ProfileValues& desired, const data::ConfigImage& image);

// config/apply/result: {"state":"writing"|"ok"|"failed"|"in_sync"|"refused","profile":...,
// "settings":{"k1":{"before":1,"after":250}},"error":"...","time":...}
std::string ApplyPayload(const char* state, const std::string& profile,
                         const std::vector<journal::Change>& changes, const std::string& error,
                         WallClock::time_point when);

} // namespace bridge
