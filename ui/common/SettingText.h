#pragma once
// A stored setting as the settings windows name and show it: the caption beside its control and
// its value as the control shows it, for tables that list settings in the tool's own words. A
// value outside what those windows can write is shown as it is, with the reason.

#include "config/model/Settings.h"

#include <QString>

#include <cstdint>

namespace ui::common {

// "Adresa modulu", "Funkce výstupu DOUT1", "Negace DIN"…
QString SettingCaption(const config::model::Setting& setting);

// "9600 Bd", "0 - 1 kHz", "komparátor", "DIN0, DIN3"…; a value the windows cannot write reads
// as the number the module holds, marked.
QString SettingValueCaption(const config::model::Setting& setting, uint32_t value);

// Why the value cannot be written back as it is; empty for a value the windows can write.
QString OutOfRangeReason(const config::model::Setting& setting, uint32_t value);

} // namespace ui::common
