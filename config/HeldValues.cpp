/*
 * Finds the settings whose values cannot be written or differ between two profiles, and words the
 * writable range in Czech for messages. Both searches walk Settings() in order and take each value
 * from the same position in the profile.
 */
#include "config/HeldValues.h"

#include "config/BaudTable.h"

namespace config {

namespace {

// The setting must be an element of Settings() itself: the index is its distance from the first
// element, which a copy would not have.
std::size_t IndexOf(const TSetting& setting) {
    return static_cast<std::size_t>(&setting - Settings().data());
}

} // namespace

std::string WritableRangeText(const TSetting& setting) {
    // A baud value is an index, so the message lists the table's rates instead of a range.
    if (ValueFormOf(setting) == ValueForm::Baud) {
        std::string list;
        for (const TBaudRow& row : kBaudTable) {
            list += (list.empty() ? "" : ", ") + std::to_string(row.rate);
        }
        return list + " Bd";
    }
    const ValueForm form = ValueFormOf(setting);
    // These forms are worded as a choice of low or high (" nebo "), not as a range.
    const bool choice = form == ValueForm::FrequencyRange || form == ValueForm::Function;
    return SettingValueText(setting, setting.low) + (choice ? " nebo " : "-") +
           SettingValueText(setting, setting.high);
}

std::string NotWritableText(const TSetting& setting, uint32_t value) {
    return std::string(setting.name) + " = " + SettingValueText(setting, value) +
           " (zapsat lze jen " + WritableRangeText(setting) + ")";
}

std::vector<const TSetting*> NotWritable(const TProfileValues& values) {
    std::vector<const TSetting*> settings;
    for (const TSetting& setting : Settings()) {
        if (!setting.Writable(values[IndexOf(setting)])) {
            settings.push_back(&setting);
        }
    }
    return settings;
}

std::vector<const TSetting*> Differing(const TProfileValues& a, const TProfileValues& b) {
    std::vector<const TSetting*> settings;
    for (const TSetting& setting : Settings()) {
        const std::size_t i = IndexOf(setting);
        if (!setting.Same(a[i], b[i])) {
            settings.push_back(&setting);
        }
    }
    return settings;
}

} // namespace config
