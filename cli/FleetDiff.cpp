// config diff --all DIR: every module that has a profile in the folder, named ADDRESS.profile,
// compared with it; for a cron job or a plant's pipeline.

#include "cli/Commands.h"
#include "cli/OptionValues.h"
#include "cli/Output.h"

#include <filesystem>
#include <map>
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

} // namespace

void AddFleetDiffOption(CLI::App& diff, Options& options, CLI::Option* file) {
    AddValueOption(
        diff, "--all",
        [&options](const std::string&, const std::string& text) { options.diffFolder = text; },
        "každý modul s profilem ADRESA.profile ve složce DIR", "DIR");
    diff.callback([&options, file] {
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
    bool failed = false;
    bool differs = false;
    nlohmann::json modules = nlohmann::json::array();
    for (const auto& [address, profile] : profiles) {
        data::TData one = record;
        one.ModuleAddress = address;
        Options single = options;
        single.file = profile.path;
        if (!options.json) {
            out << "modul " << static_cast<unsigned>(address) << ", " << profile.path << ":\n";
        }
        Session session(one);
        Failure failure = session.Connect();
        if (!failure.Ok()) {
            failure.text = "modul " + std::to_string(address) + ": " + failure.text;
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
