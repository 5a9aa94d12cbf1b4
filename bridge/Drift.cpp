/*
 * Compares a profile's settings with those decoded from a module's image, then turns the list of
 * differences into the JSON text that reports them.
 */
#include "bridge/Drift.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace bridge {

bool IsDriftSetting(const config::model::Setting& setting) {
    const std::string_view name = setting.name;
    return name != "address" && name != "baud";
}

std::vector<DriftItem> Drift(const config::model::ProfileValues& desired,
                             const data::ConfigImage& image) {
    const config::model::ProfileValues held = config::model::ProfileValuesOf(image);
    std::vector<DriftItem> drift;
    // Both value sets and Settings() share one index order, so entry i is the same setting in all
    // three. The setting's own Same decides equality, and each item keeps a pointer to the
    // setting, not a copy.
    for (std::size_t i = 0; i < config::model::kSettingCount; ++i) {
        const config::model::Setting& setting = config::model::Settings()[i];
        if (IsDriftSetting(setting) && !setting.Same(desired[i], held[i])) {
            drift.push_back({&setting, desired[i], held[i]});
        }
    }
    return drift;
}

std::string DriftPayload(const std::string& profile, const std::vector<DriftItem>& drift,
                         WallClock::time_point when) {
    // Starting from an explicit object makes an empty drift give "differences":{} rather than
    // null, alongside in_sync true.
    nlohmann::ordered_json differences = nlohmann::ordered_json::object();
    for (const DriftItem& item : drift) {
        differences[item.setting->name] = {
            {"profile", SettingValueJson(*item.setting, item.profile)},
            {"module", SettingValueJson(*item.setting, item.module)}};
    }
    return PayloadText({{"in_sync", drift.empty()},
                        {"profile", profile},
                        {"differences", differences},
                        {"time", TimeStamp(when)}});
}

} // namespace bridge
