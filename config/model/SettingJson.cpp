#include "config/model/SettingJson.h"

#include "config/model/BaudTable.h"
#include "config/model/Profile.h"

namespace config::model {

nlohmann::json SettingValueAsJson(const Setting& setting, uint32_t value) {
    switch (ValueFormOf(setting)) {
    case ValueForm::Baud:
        if (value < kBaudIndexCount) {
            return kBaudTable[value].rate;
        }
        // An index outside the table: the profile's text for it, not a rate that is not there.
        return SettingValueText(setting, value);
    case ValueForm::FrequencyRange:
    case ValueForm::Function:
        return SettingValueText(setting, value);
    case ValueForm::Mask:
    case ValueForm::Decimal:
        break;
    }
    return value;
}

} // namespace config::model
