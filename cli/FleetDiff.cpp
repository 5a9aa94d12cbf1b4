// config diff --all DIR: every module that has a profile in the folder, named ADDRESS.profile,
// compared with it; with --scan also every module a scan of the bus finds, so that one without
// a profile is seen. For a cron job or a plant's pipeline.

#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/Output.h"
#include "config/model/BaudTable.h"
#include "config/ops/ModuleScan.h"

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

namespace cli {

namespace {

// The address a profile's file name gives: "7.profile" is module 7.
std::optional<uint8_t> AddressOf(const std::filesystem::path& file) {
    const std::string stem = file.stem().string();
    if (file.extension() != ".profile" || stem.empty() || stem.size() > 3 ||
        stem.find_first_not_of("0123456789") != std::string::npos ||
        (stem.size() > 1 && stem[0] == '0')) {
        return std::nullopt;
    }
    const int address = std::stoi(stem);
    return address <= 255 ? std::optional<uint8_t>(static_cast<uint8_t>(address)) : std::nullopt;
}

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
        const std::optional<uint8_t> address = AddressOf(entry.path());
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
        if (!ScanBus(options, record, found, err)) {
            return kExitFailed;
        }
        for (auto profile = profiles.begin(); profile != profiles.end();) {
            if (InRange(options, profile->first)) {
                ++profile;
                continue;
            }
            err << "rt417ctl: " << profile->second.path << ": adresa mimo --addresses, přeskočen\n";
            profile = profiles.erase(profile);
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
        const int status =
            Diff(single, profile.values, session, options.json ? document : out, err);
        differs = differs || status == kExitDifferent;
        failed = failed || (status != kExitOk && status != kExitDifferent);
        if (options.json) {
            nlohmann::json result = nlohmann::json::parse(document.str(), nullptr, false);
            if (result.is_object()) {
                result["address"] = address;
                modules.push_back(result);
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
