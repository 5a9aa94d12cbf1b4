#pragma once
// Drift: how a module's stored configuration differs from the profile the configuration names
// for it. Address and baud rate are left out: the bridge reaches the module at the address and
// rate its configuration gives, whatever the profile was saved from.

#include "bridge/Payloads.h"
#include "config/model/Profile.h"

#include <string>
#include <vector>

namespace bridge {

struct DriftItem {
    const config::model::Setting* setting;
    uint32_t profile;
    uint32_t module;

    friend bool operator==(const DriftItem& a, const DriftItem& b) {
        return a.setting == b.setting && a.profile == b.profile && a.module == b.module;
    }
};

std::vector<DriftItem> Drift(const config::model::ProfileValues& desired,
                             const data::ConfigImage& image);

// Whether a setting is compared and written by apply: all but address and baud.
bool IsDriftSetting(const config::model::Setting& setting);

// {"in_sync":false,"profile":"/etc/rt417/p.profile","differences":{"k1":{"profile":250,
//  "module":1}},"time":...}: values as the config topic gives them.
std::string DriftPayload(const std::string& profile, const std::vector<DriftItem>& drift,
                         WallClock::time_point when);

} // namespace bridge
