#include "cli/LinkSetup.h"

#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "data/SaveFailureText.h"
#include "data/SettingsFile.h"

#include "platform/FileStatus.h"

#include <cerrno>

namespace cli {

namespace {

// Shown when no link is known, so that a first run says what to type.
const char* const kLinkExamples =
    "  například: rt417ctl --link lan:127.0.0.1:5000 ident   (simulátor rt417-sim na tomto "
    "počítači)\n"
    "             rt417ctl --link com:1 ident                (modul na sériovém portu COM1)";

// A settings file that the tool would read with a value wrapped or replaced is refused here:
// a command line must not reach another module than the one the file seems to name.
bool CheckSettingsFile(const std::string& path, std::string& error) {
    std::vector<uint32_t> rates;
    for (const config::model::BaudRow& row : config::model::kBaudTable) {
        rates.push_back(row.rate);
    }
    const std::vector<std::string> problems = data::SettingsFileProblems(path, rates);
    for (const std::string& problem : problems) {
        error += (error.empty() ? "" : "\nrt417ctl: ") + problem;
    }
    return problems.empty();
}

// Why a settings file named by the user cannot be read, as a Czech clause.
std::string UnreadableReason(const std::string& path) {
    platform::FileKind kind = platform::FileKind::Missing;
    if (!platform::KindOf(path, kind)) {
        return data::FileReadErrorText(errno);
    }
    if (kind == platform::FileKind::Missing) {
        return data::FileReadErrorText(ENOENT);
    }
    if (kind == platform::FileKind::Directory) {
        return data::FileReadErrorText(EISDIR);
    }
    return "neuvádí rozhraní";
}

} // namespace

bool MakeLinkRecord(const LinkOptions& options, data::TData& record, std::string& error) {
    // Nothing may be sent to an address that the user did not give: the factory LAN address is
    // not one of them.
    auto reset = [&record] {
        data::SetDefaults(&record);
        record.IpAddress.clear();
    };
    reset();
    if (options.settingsFile) {
        if (!data::LoadSettings(&record, *options.settingsFile)) {
            error = "soubor nastavení \"" + *options.settingsFile +
                    "\" nelze použít: " + UnreadableReason(*options.settingsFile);
            return false;
        }
        if (!CheckSettingsFile(*options.settingsFile, error)) {
            return false;
        }
    } else {
        // The tool's own file is the base that the options override piece by piece.
        const std::string path = data::SettingsFilePath();
        const bool loaded = !path.empty() && data::LoadSettings(&record, path);
        if (loaded && !CheckSettingsFile(path, error)) {
            return false;
        }
        if (!loaded) {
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
            record.ModuleAddress = data::DefaultImage().Address;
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
    if (record.LinkKind == data::kLinkLan && record.IpAddress.empty()) {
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
