/*
 * Turns a setting's profile name and stored number into the Czech words of the settings windows.
 * The name alone selects the wording, by exact match, prefix or suffix, so the captions and values
 * depend on how the profile names are spelled. Accepts() decides whether a value is decoded or
 * shown as a bare number with a mark, and OutOfRangeReason explains the latter case.
 */
#include "ui/common/SettingText.h"

#include "config/model/BaudTable.h"

#include <QStringList>

#include <string_view>

namespace ui::common {
namespace {

// The profile names' common parts: "dout1_function" is output 1's function.
bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end) {
    // The size test comes first: for a shorter text the unsigned subtraction would wrap and substr
    // would throw.
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// "DOUT1" of "dout1_activation".
QString OutputOf(std::string_view name) {
    // The callers pass only names with a suffix that starts with an underscore, so find()
    // succeeds; in "dout1_activation" it gives 5.
    return QString::fromLatin1(name.substr(0, name.find('_')).data(),
                               static_cast<qsizetype>(name.find('_')))
        .toUpper();
}

// The channels whose boxes a mask ticks, as the digital I/O window labels them; three or more
// in a row as a range ("DIN0–DIN5, DIN7").
QString ChannelList(const QString& prefix, uint32_t mask) {
    // Bits 0-7 are walked in runs and higher bits are ignored. For 0xBF the first run is 0-5,
    // written as a range, bit 6 is skipped, and bit 7 stands alone. For 0x03 the run has only two
    // channels, so both are listed.
    QStringList ticked;
    int bit = 0;
    while (bit < 8) {
        if (((mask >> bit) & 1) == 0) {
            ++bit;
            continue;
        }
        int last = bit;
        while (last + 1 < 8 && ((mask >> (last + 1)) & 1) != 0) {
            ++last;
        }
        if (last - bit >= 2) {
            ticked << prefix + QString::number(bit) + QStringLiteral("–") + prefix +
                          QString::number(last);
        } else {
            for (int b = bit; b <= last; ++b) {
                ticked << prefix + QString::number(b);
            }
        }
        bit = last + 1;
    }
    return ticked.isEmpty() ? QStringLiteral("žádný") : ticked.join(QStringLiteral(", "));
}

} // namespace

QString SettingCaption(const config::model::Setting& setting) {
    const std::string_view name = setting.name;
    if (name == "address") {
        return QStringLiteral("Adresa modulu");
    }
    if (name == "baud") {
        return QStringLiteral("Komunikační rychlost");
    }
    if (name == "frequency_range") {
        return QStringLiteral("Rozsah");
    }
    if (name == "k1" || name == "k2") {
        return QStringLiteral("Přepočet ") + QString::fromLatin1(name.data()).toUpper();
    }
    if (EndsWith(name, "_function")) {
        return QStringLiteral("Funkce výstupu ") + OutputOf(name);
    }
    // The leading underscore keeps "dout1_deactivation" from matching here, since its last eleven
    // characters are "eactivation".
    if (EndsWith(name, "_activation")) {
        return QStringLiteral("Aktivace výstupu ") + OutputOf(name);
    }
    if (EndsWith(name, "_deactivation")) {
        return QStringLiteral("Deaktivace výstupu ") + OutputOf(name);
    }
    if (name == "din_negation") {
        return QStringLiteral("Negace DIN");
    }
    if (name == "dout_negation") {
        return QStringLiteral("Negace DOUT");
    }
    // Any name not matched above ends here, so a new setting needs its own branch before this
    // line.
    return QStringLiteral("Počáteční stav DOUT");
}

QString OutOfRangeReason(const config::model::Setting& setting, uint32_t value) {
    if (setting.Accepts(value)) {
        return {};
    }
    // For the baud setting the limits are table indexes, so they are turned into rates, while the
    // module's own value stays the raw number.
    return QStringLiteral("Modul má hodnotu %1, okna nastavení zapisují jen %2 až %3: zpět ji "
                          "zapsat nelze, jen jinou hodnotu z rozsahu.")
        .arg(value)
        .arg(std::string_view(setting.name) == "baud"
                 ? QStringLiteral("%1 Bd").arg(
                       config::model::BaudRateFromIndex(static_cast<uint8_t>(setting.low)))
                 : QString::number(setting.low))
        .arg(std::string_view(setting.name) == "baud"
                 ? QStringLiteral("%1 Bd").arg(
                       config::model::BaudRateFromIndex(static_cast<uint8_t>(setting.high)))
                 : QString::number(setting.high));
}

QString SettingValueCaption(const config::model::Setting& setting, uint32_t value) {
    const std::string_view name = setting.name;
    // Tested before any decoding, so a refused value is not passed off as a rate or a list of
    // channels. A refused baud value of 12 reads "index 12 (mimo rozsah)".
    if (!setting.Accepts(value)) {
        const QString shown =
            name == "baud" ? QStringLiteral("index %1").arg(value) : QString::number(value);
        return shown + QStringLiteral(" (mimo rozsah)");
    }
    if (name == "baud") {
        return QStringLiteral("%1 Bd").arg(
            config::model::BaudRateFromIndex(static_cast<uint8_t>(value)));
    }
    if (name == "frequency_range") {
        return (value & 1) != 0 ? QStringLiteral("0 - 1 kHz") : QStringLiteral("0 - 100 kHz");
    }
    if (EndsWith(name, "_function")) {
        return (value & 1) != 0 ? QStringLiteral("komparátor") : QStringLiteral("digitální výstup");
    }
    if (StartsWith(name, "din_")) {
        return ChannelList(QStringLiteral("DIN"), value);
    }
    // The output number keeps names such as "dout1_activation" out of this branch; they are shown
    // as plain numbers below.
    if (StartsWith(name, "dout_")) {
        return ChannelList(QStringLiteral("DOUT"), value);
    }
    return QString::number(value);
}

} // namespace ui::common
