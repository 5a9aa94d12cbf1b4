#include "journal/SettingValue.h"

#include "config/model/BaudTable.h"
#include "config/model/Profile.h"

namespace journal {

nlohmann::json SettingValue(const config::model::Setting& setting, uint32_t value) {
    switch (config::model::ValueFormOf(setting)) {
    case config::model::ValueForm::Baud:
        if (value < config::model::kBaudIndexCount) {
            return config::model::kBaudTable[value].rate;
        }
        // An index outside the table: the profile's text for it, not a rate that is not there.
        return config::model::SettingValueText(setting, value);
    case config::model::ValueForm::FrequencyRange:
    case config::model::ValueForm::Function:
        return config::model::SettingValueText(setting, value);
    case config::model::ValueForm::Mask:
    case config::model::ValueForm::Decimal:
        break;
    }
    return value;
}

} // namespace journal
