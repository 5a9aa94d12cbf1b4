#include "cli/Output.h"

#include "cli/Options.h"
#include "config/model/BaudTable.h"
#include "config/model/Profile.h"

#include <algorithm>

namespace cli {

int ReportFailure(std::ostream& err, const Failure& failure) {
    err << "rt417ctl: " << failure.text;
    if (failure.code != 0) {
        err << " (kód " << failure.code << ")";
    }
    err << '\n';
    return kExitFailed;
}

void PrintJson(std::ostream& out, const nlohmann::json& document) {
    out << document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

nlohmann::json SettingJson(const config::model::Setting& setting, uint32_t value) {
    switch (config::model::ValueFormOf(setting)) {
    case config::model::ValueForm::Baud:
        if (value < config::model::kBaudIndexCount) {
            return config::model::kBaudTable[value].rate;
        }
        return nullptr;
    case config::model::ValueForm::FrequencyRange:
    case config::model::ValueForm::Function:
        return config::model::SettingValueText(setting, value);
    case config::model::ValueForm::Mask:
    case config::model::ValueForm::Decimal:
        break;
    }
    return value;
}

std::string Printable(std::string text) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

} // namespace cli

namespace cli {

std::string Padded(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    for (const char c : text) {
        // Count every byte that does not continue a UTF-8 sequence.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return text + std::string(width > characters ? width - characters : 0, ' ');
}

} // namespace cli
