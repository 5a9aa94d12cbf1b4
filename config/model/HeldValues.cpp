/*
 * Checks profile values against what can be written, compares two profiles and words the refusals
 * in Czech. The searches return pointers into Settings(), and each value is found by its setting's
 * position there, so profile values and settings must keep the same order.
 */
#include "config/model/HeldValues.h"

#include "config/model/BaudTable.h"

namespace config::model {

namespace {

// Works only for a reference to an element of Settings(); the address of a copy would give a
// meaningless index.
std::size_t IndexOf(const Setting& setting) {
    return static_cast<std::size_t>(&setting - Settings().data());
}

} // namespace

std::string WritableRangeText(const Setting& setting) {
    if (ValueFormOf(setting) == ValueForm::Baud) {
        std::string list;
        for (const BaudRow& row : kBaudTable) {
            // The separator is left out before the first rate: "600", then "600, 1200".
            list += (list.empty() ? "" : ", ") + std::to_string(row.rate);
        }
        return list + " Bd";
    }
    const ValueForm form = ValueFormOf(setting);
    // For these two forms the text offers low or high; the others read as a range such as
    // "1-1000".
    const bool choice = form == ValueForm::FrequencyRange || form == ValueForm::Function;
    return SettingValueText(setting, setting.low) + (choice ? " nebo " : "-") +
           SettingValueText(setting, setting.high);
}

std::string NotWritableText(const Setting& setting, uint32_t value) {
    return std::string(setting.name) + " = " + SettingValueText(setting, value) +
           " (zapsat lze jen " + WritableRangeText(setting) + ")";
}

std::vector<const Setting*> NotWritable(const ProfileValues& values) {
    std::vector<const Setting*> settings;
    for (const Setting& setting : Settings()) {
        if (!setting.Writable(values[IndexOf(setting)])) {
            settings.push_back(&setting);
        }
    }
    return settings;
}

// Unlike NotWritable it looks only at the settings given, so an unwritable value elsewhere in the
// profile does not matter. An empty result means that none is refused.
std::vector<const Setting*> RefusedForWriting(const ProfileValues& values,
                                              const std::vector<const Setting*>& settings) {
    std::vector<const Setting*> refused;
    for (const Setting* setting : settings) {
        if (!setting->Writable(values[IndexOf(*setting)])) {
            refused.push_back(setting);
        }
    }
    return refused;
}

std::vector<const Setting*> Differing(const ProfileValues& a, const ProfileValues& b) {
    std::vector<const Setting*> settings;
    for (const Setting& setting : Settings()) {
        const std::size_t i = IndexOf(setting);
        // Same decides, not ==, so values that differ only in unused bits are not listed.
        if (!setting.Same(a[i], b[i])) {
            settings.push_back(&setting);
        }
    }
    return settings;
}

} // namespace config::model
