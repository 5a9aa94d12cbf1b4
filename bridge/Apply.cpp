/*
 * Works out which settings a module needs to match its profile and words the message that reports
 * the write. PlanApply walks the drift once, so target, settings and changes stay in the same
 * order; the changes, or some of them, can then go to ApplyPayload, which turns them into JSON
 * text.
 */
#include "bridge/Apply.h"

#include <nlohmann/json.hpp>

namespace bridge {

ApplyPlan PlanApply(const config::model::ProfileValues& desired, const data::ConfigImage& image) {
    ApplyPlan plan{image, {}, {}};
    for (const DriftItem& item : Drift(desired, image)) {
        item.setting->set(plan.target, item.profile);
        plan.settings.push_back(item.setting);
        plan.changes.push_back({item.setting->name, SettingValueJson(*item.setting, item.module),
                                SettingValueJson(*item.setting, item.profile)});
    }
    return plan;
}

std::string ApplyPayload(const char* state, const std::string& profile,
                         const std::vector<journal::Change>& changes, const std::string& error,
                         WallClock::time_point when) {
    // ordered_json keeps insertion order, so settings appear in the order of changes; with no
    // changes this stays an empty object.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const journal::Change& change : changes) {
        settings[change.name] = {{"before", change.before}, {"after", change.after}};
    }
    nlohmann::ordered_json document = {
        {"state", state}, {"profile", profile}, {"settings", settings}};
    if (!error.empty()) {
        document["error"] = error;
    }
    document["time"] = TimeStamp(when);
    return PayloadText(document);
}

} // namespace bridge
