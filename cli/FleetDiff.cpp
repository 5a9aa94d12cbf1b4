// config diff --all DIR: every module that has a profile in the folder, named ADDRESS.profile,
// compared with it; with --scan also every module a scan of the bus finds, so that one without
// a profile is seen. For a cron job or a plant's pipeline.

#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/Output.h"
#include "config/model/BaudTable.h"
#include "config/ops/CommissionPlan.h"
#include "config/ops/ModuleScan.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace cli {

namespace {

struct FolderProfile {
    std::string path;
    config::model::ProfileValues values;
};

// Every ADDRESS.profile of the folder, read; false (reported on err) when the folder cannot be
// read, holds none, or a profile is bad.
bool ReadFolder(const std::string& folder, std::map<uint8_t, FolderProfile>& profiles,
                std::ostream& err) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        err << "rt417ctl: " << folder << ": složku nelze číst: " << error.message() << '\n';
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (entry.path().extension() != ".profile") {
            continue;
        }
        const std::optional<uint8_t> address =
            config::ops::ProfileFileAddress(entry.path().string());
        if (!address) {
            err << "rt417ctl: varování: " << entry.path().string()
                << ": název není ADRESA.profile (0-255), přeskočen\n";
            continue;
        }
        std::string reason;
        const std::optional<config::model::ProfileValues> values =
            config::model::ReadProfileFile(entry.path().string(), reason);
        if (!values) {
            err << "rt417ctl: " << reason << '\n';
            return false;
        }
        profiles[*address] = {entry.path().string(), *values};
    }
    if (profiles.empty()) {
        err << "rt417ctl: " << folder << ": žádný profil ADRESA.profile\n";
        return false;
    }
    return true;
}

// The modules that answer an identification read at the link's own baud rate, within the
// options' address range: their identification by address. false (reported on err) when the
// link cannot be opened or refuses the rate.
bool ScanBus(const Options& options, const data::TData& record,
             std::map<uint8_t, std::string>& found, std::ostream& err) {
    const uint8_t baudIndex = config::model::BaudIndexFromRate(record.BaudRate);
    Session session(record);
    if (const Failure opened = session.Open(baudIndex); !opened.Ok()) {
        ReportFailure(err, opened);
        return false;
    }
    const config::ops::ScanResult result = config::ops::ScanModules(
        session.ScanRequestFor(options.scan.firstAddress, options.scan.lastAddress, {baudIndex}));
    if (result.code != 0) {
        ReportFailure(err, session.OpenFailureOf(result.code));
        return false;
    }
    for (const config::ops::ScanHit& hit : result.hits) {
        found[hit.address] = Printable(hit.ident);
    }
    return true;
}

// The failure a command reported last on standard error, without the program's name and the
// line end: "rt417ctl: modul neodpověděl (kód 11)\n" gives "modul neodpověděl (kód 11)".
std::string FailureText(std::string reported) {
    while (!reported.empty() && reported.back() == '\n') {
        reported.pop_back();
    }
    std::string text = reported.substr(reported.rfind('\n') + 1);
    const std::string prefix = "rt417ctl: ";
    if (text.compare(0, prefix.size(), prefix) == 0) {
        text.erase(0, prefix.size());
    }
    return text;
}

bool InRange(const Options& options, uint8_t address) {
    return address >= options.scan.firstAddress && address <= options.scan.lastAddress;
}

} // namespace

void AddFleetDiffOption(CLI::App& diff, Options& options, CLI::Option* file) {
    AddValueOption(
        diff, "--all",
        [&options](const std::string&, const std::string& text) { options.diffFolder = text; },
        "každý modul s profilem ADRESA.profile ve složce DIR", "DIR");
    CLI::Option* scan =
        diff.add_flag("--scan", options.diffScan,
                      "s --all: hledá moduly na sběrnici; nalezený modul bez profilu je rozdíl");
    CLI::Option* addresses = AddValueOption(
        diff, "--addresses",
        [&options](const std::string& option, const std::string& text) {
            TakeAddressRange(option, text, options.scan);
        },
        "s --scan: rozsah adres (výchozí 0-255)", "A-B");
    diff.callback([&options, file, scan, addresses] {
        if (scan->count() != 0 && options.diffFolder.empty()) {
            throw UsageError{"--scan jen s --all DIR (příkaz diff)"};
        }
        if (addresses->count() != 0 && scan->count() == 0) {
            throw UsageError{"--addresses jen s --scan (příkaz diff)"};
        }
        if (file->count() == 0 && options.diffFolder.empty()) {
            throw UsageError{"chybí FILE nebo --all DIR (příkaz diff)"};
        }
        if (file->count() != 0 && !options.diffFolder.empty()) {
            throw UsageError{"FILE a --all se vylučují (příkaz diff)"};
        }
    });
}

int RunFleetDiff(const Options& options, const data::TData& record, std::ostream& out,
                 std::ostream& err) {
    // Every profile is read before a link is opened: a bad one sends nothing.
    std::map<uint8_t, FolderProfile> profiles;
    if (!ReadFolder(options.diffFolder, profiles, err)) {
        return kExitUsage;
    }
    std::map<uint8_t, std::string> found;
    if (options.diffScan) {
        const std::string range = std::to_string(options.scan.firstAddress) + "-" +
                                  std::to_string(options.scan.lastAddress);
        // Every profile of the folder is compared: one the range leaves out would pass unchecked.
        bool outside = false;
        for (const auto& [address, profile] : profiles) {
            if (!InRange(options, address)) {
                err << "rt417ctl: " << profile.path << ": adresa " << static_cast<unsigned>(address)
                    << " mimo --addresses " << range << '\n';
                outside = true;
            }
        }
        if (outside) {
            return kExitUsage;
        }
        if (!ScanBus(options, record, found, err)) {
            return kExitFailed;
        }
        if (found.empty()) {
            // Nothing on the bus answered: nothing was checked, which is no pass.
            const std::string failure = "adresy " + range + ": žádný modul neodpověděl";
            err << "rt417ctl: " << failure << '\n';
            if (options.json) {
                PrintJson(out, {{"folder", options.diffFolder},
                                {"equal", false},
                                {"modules", nlohmann::json::array()},
                                {"error", failure}});
            }
            return kExitFailed;
        }
    }
    bool failed = false;
    bool differs = false;
    nlohmann::json modules = nlohmann::json::array();
    std::set<uint8_t> addresses;
    for (const auto& entry : profiles) {
        addresses.insert(entry.first);
    }
    for (const auto& entry : found) {
        addresses.insert(entry.first);
    }
    for (const uint8_t address : addresses) {
        const auto folderProfile = profiles.find(address);
        if (folderProfile == profiles.end()) {
            const std::string& ident = found[address];
            // A module on the bus that the folder does not know is a difference of the plant.
            differs = true;
            const std::string file =
                (std::filesystem::path(options.diffFolder) / (std::to_string(address) + ".profile"))
                    .string();
            if (options.json) {
                modules.push_back({{"address", address},
                                   {"ident", ident},
                                   {"file", nullptr},
                                   {"equal", false},
                                   {"error", "bez profilu"}});
            } else {
                out << "modul " << static_cast<unsigned>(address) << " (" << ident
                    << "): bez profilu, chybí " << file << '\n';
            }
            continue;
        }
        const FolderProfile& profile = folderProfile->second;
        data::TData one = record;
        one.ModuleAddress = address;
        Options single = options;
        single.file = profile.path;
        if (!options.json) {
            out << "modul " << static_cast<unsigned>(address) << ", " << profile.path << ":\n";
        }
        Session session(one);
        Failure failure = session.Connect(options.link.retries);
        if (!failure.Ok()) {
            ReportFailure(err, failure);
            failed = true;
            modules.push_back(
                {{"address", address}, {"file", profile.path}, {"error", failure.text}});
            continue;
        }
        std::ostringstream document;
        std::ostringstream reported;
        const int status = Diff(single, profile.values, session, options.json ? document : out,
                                options.json ? reported : err);
        differs = differs || status == kExitDifferent;
        failed = failed || (status != kExitOk && status != kExitDifferent);
        if (options.json) {
            err << reported.str();
            nlohmann::json result = nlohmann::json::parse(document.str(), nullptr, false);
            if (result.is_object()) {
                result["address"] = address;
                modules.push_back(result);
            } else {
                // The configuration could not be read: the module is listed with its failure,
                // as the text output names it.
                modules.push_back({{"address", address},
                                   {"file", profile.path},
                                   {"error", FailureText(reported.str())}});
            }
        }
    }
    if (options.json) {
        PrintJson(
            out,
            {{"folder", options.diffFolder}, {"equal", !differs && !failed}, {"modules", modules}});
    }
    return failed ? kExitFailed : differs ? kExitDifferent : kExitOk;
}

} // namespace cli
