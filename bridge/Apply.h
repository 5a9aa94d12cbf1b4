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
// "settings":{"k1":{"before":1,"after":250}},"not_written":["k2"],"error":"...","time":...}:
// settings holds what is about to be written ("writing") or what reached the module; not_written
// (only when some were not) the settings planned that did not.
std::string ApplyPayload(const char* state, const std::string& profile,
                         const std::vector<journal::Change>& changes, const std::string& error,
                         WallClock::time_point when,
                         const std::vector<journal::Change>& notWritten = {});

// "k1 = 65535 (a write accepts 1-1000)" for each refused setting, joined by "; ".
std::string WriteRefusalText(const config::model::ProfileValues& values,
                             const std::vector<const config::model::Setting*>& refused);

// The one check of a profile for writing, as apply writes it (every setting but address and
// baud): empty when it passes, else why not. Run when the configuration is read (at --check, at
// start and at a reload) and again at every apply.
std::string ProfileRefusal(const config::model::ProfileValues& desired);

} // namespace bridge
