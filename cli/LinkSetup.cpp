#include "cli/LinkSetup.h"

#include "config/model/LinkChoice.h"
#include "data/SettingsFile.h"

namespace cli {

namespace {

// Shown when no link is known, so that a first run says what to type.
const char* const kLinkExamples =
    "  například: rt417ctl --link lan:127.0.0.1:5000 ident   (simulátor rt417-sim na tomto "
    "počítači)\n"
    "             rt417ctl --link com:1 ident                (modul na sériovém portu COM1)";

} // namespace

bool MakeLinkRecord(const LinkOptions& options, TData& record, std::string& error) {
    // Nothing may be sent to an address that the user did not give: the factory LAN address is
    // not one of them.
    auto reset = [&record] {
        SetDefaults(&record);
        record.IpAddress.clear();
    };
    reset();
    if (options.settingsFile) {
        if (!LoadSettings(&record, *options.settingsFile)) {
            error = "soubor nastavení \"" + *options.settingsFile +
                    "\" nelze přečíst nebo neuvádí rozhraní";
            return false;
        }
    } else {
        // The tool's own file is the base that the options override piece by piece.
        const std::string path = SettingsFilePath();
        if (path.empty() || !LoadSettings(&record, path)) {
            reset();
            if (!options.link) {
                error =
                    "rozhraní není zadáno: použijte --link nebo --settings (soubor nastavení "
                    "nástroje " +
                    (path.empty() ? std::string("nemá místo") : "\"" + path + "\" nic neuvádí") +
                    ")\n" + kLinkExamples;
                return false;
            }
            // No file: the module's own factory address rather than the record's 0.
            record.ModuleAddress = DefaultImage().Address;
        }
    }
    if (options.link) {
        std::string reason;
        const std::optional<config::model::LinkChoice> choice =
            config::model::ParseLinkChoice(*options.link, &reason);
        if (!choice) {
            error = reason;
            return false;
        }
        config::model::ApplyLinkChoice(*choice, record);
    }
    if (!config::model::LinkChoiceOf(record)) {
        error = "soubor nastavení neuvádí známé rozhraní: použijte --link";
        return false;
    }
    record.LinkKind = config::model::LinkChoiceOf(record)->kind;
    if (record.LinkKind == kLinkLan && record.IpAddress.empty()) {
        error = "soubor nastavení neuvádí IP adresu: použijte --link lan:IPV4[:PORT]";
        return false;
    }
    if (options.timeout) {
        record.UdpTimeout = *options.timeout;
    }
    if (options.address) {
        record.ModuleAddress = *options.address;
    }
    if (options.baud) {
        record.BaudRate = *options.baud;
    }
    return true;
}

} // namespace cli
