#include "bridge/Apply.h"

#include "config/model/HeldValues.h"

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
                         WallClock::time_point when,
                         const std::vector<journal::Change>& notWritten) {
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const journal::Change& change : changes) {
        settings[change.name] = {{"before", change.before}, {"after", change.after}};
    }
    nlohmann::ordered_json document = {
        {"state", state}, {"profile", profile}, {"settings", settings}};
    if (!notWritten.empty()) {
        nlohmann::ordered_json names = nlohmann::ordered_json::array();
        for (const journal::Change& change : notWritten) {
            names.push_back(change.name);
        }
        document["not_written"] = names;
    }
    if (!error.empty()) {
        document["error"] = error;
    }
    document["time"] = TimeStamp(when);
    return PayloadText(document);
}

std::string WriteRefusalText(const config::model::ProfileValues& values,
                             const std::vector<const config::model::Setting*>& refused) {
    std::string text;
    for (const config::model::Setting* setting : refused) {
        const auto i = static_cast<std::size_t>(setting - config::model::Settings().data());
        text += (text.empty() ? "" : "; ") + std::string(setting->name) + " = " +
                config::model::SettingValueText(*setting, values[i]) + " (a write accepts " +
                config::model::SettingValueText(*setting, setting->low) + " to " +
                config::model::SettingValueText(*setting, setting->high) + ")";
    }
    return text;
}

std::string ProfileRefusal(const config::model::ProfileValues& desired) {
    std::vector<const config::model::Setting*> applied;
    for (const config::model::Setting& setting : config::model::Settings()) {
        if (IsDriftSetting(setting)) {
            applied.push_back(&setting);
        }
    }
    const std::vector<const config::model::Setting*> refused =
        config::model::RefusedForWriting(desired, applied);
    return refused.empty() ? std::string()
                           : "holds values a write refuses: " + WriteRefusalText(desired, refused);
}

} // namespace bridge
