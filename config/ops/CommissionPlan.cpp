/*
 * Builds a line's plan from a folder of profiles and answers which profile a module's values
 * match. ReadCommissionPlan takes the address from each file name, checks the profile against it,
 * and settles the line's rate only after the whole folder is read, since that rate may come from
 * the profiles themselves. The comparisons go through model::Differing, where an empty result
 * means equal.
 */
#include "config/ops/CommissionPlan.h"

#include "config/model/BaudTable.h"
#include "config/model/HeldValues.h"

#include <filesystem>

namespace config::ops {

namespace {

// The index is the distance from the start of the settings table, so the name must be one that
// FindSetting finds there. ProfileValues is indexed in the same order.
std::size_t IndexOf(const char* name) {
    const model::Setting* setting = model::FindSetting(name);
    return static_cast<std::size_t>(setting - model::Settings().data());
}

std::string Rate(uint8_t baudIndex) {
    return std::to_string(model::BaudRateFromIndex(baudIndex)) + " Bd";
}

} // namespace

bool CommissionPlan::Equal(uint8_t address, const model::ProfileValues& module) const {
    const auto profile = profiles.find(address);
    return profile != profiles.end() && model::Differing(profile->second, module).empty();
}

std::optional<uint8_t> CommissionPlan::HeldProfile(const model::ProfileValues& module) const {
    for (const auto& [address, profile] : profiles) {
        if (model::Differing(profile, module).empty()) {
            return address;
        }
    }
    return std::nullopt;
}

std::optional<uint8_t> ProfileFileAddress(const std::string& path) {
    const std::filesystem::path file(path);
    const std::string stem = file.stem().string();
    // One address has one spelling: "0" and "17" pass, "007" and "256" do not, so two files of a
    // folder cannot claim the same address. The three-digit limit also keeps stoi within range.
    if (file.extension() != ".profile" || stem.empty() || stem.size() > 3 ||
        stem.find_first_not_of("0123456789") != std::string::npos ||
        (stem.size() > 1 && stem[0] == '0')) {
        return std::nullopt;
    }
    const int address = std::stoi(stem);
    return address <= 255 ? std::optional<uint8_t>(static_cast<uint8_t>(address)) : std::nullopt;
}

bool ReadCommissionPlan(const std::string& folder, std::optional<uint8_t> lineBaudIndex,
                        CommissionPlan& plan, std::string& error,
                        std::vector<std::string>& warnings) {
    // Filled apart and copied to plan only at the end, so a refusal leaves the caller's plan as it
    // was, though warnings may have grown. The copy also resets the factory address and rate to
    // their defaults; other values must be set after this call.
    CommissionPlan read;
    read.folder = folder;
    std::error_code failure;
    std::filesystem::directory_iterator entries(folder, failure);
    if (failure) {
        error = folder + ": složku nelze číst: " + failure.message();
        return false;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string path = entry.path().string();
        if (entry.path().extension() != ".profile") {
            continue;
        }
        const std::optional<uint8_t> address = ProfileFileAddress(path);
        if (!address) {
            warnings.push_back(path + ": název není ADRESA.profile (0-255), přeskočen");
            continue;
        }
        const std::optional<model::ProfileValues> values = model::ReadProfileFile(path, error);
        if (!values) {
            return false;
        }
        if ((*values)[IndexOf("address")] != *address) {
            error = path + ": address = " + std::to_string((*values)[IndexOf("address")]) +
                    " se liší od adresy v názvu souboru";
            return false;
        }
        // The body returns on its first pass: only the first refused setting is reported, and an
        // empty list lets the profile through.
        for (const model::Setting* setting : model::NotWritable(*values)) {
            error = path + ": nelze zapsat " +
                    model::NotWritableText(*setting, (*values)[IndexOf(setting->name)]);
            return false;
        }
        read.profiles[*address] = *values;
        read.files[*address] = path;
    }
    if (read.profiles.empty()) {
        error = folder + ": žádný profil ADRESA.profile";
        return false;
    }
    const std::size_t baud = IndexOf("baud");
    // Without a given rate the profile with the lowest address decides, as the map is ordered. If
    // 2.profile and 5.profile differ, 5.profile is refused and the message names 2.profile as the
    // source of the rate.
    read.lineBaudIndex =
        lineBaudIndex.value_or(static_cast<uint8_t>(read.profiles.begin()->second[baud]));
    for (const auto& [address, profile] : read.profiles) {
        if (profile[baud] != read.lineBaudIndex) {
            error = read.files[address] + ": baud = " + Rate(static_cast<uint8_t>(profile[baud])) +
                    ", linka má " + Rate(read.lineBaudIndex) +
                    (lineBaudIndex ? "" : " (podle " + read.files.begin()->second + ")") +
                    "; všechny moduly linky mají jednu rychlost";
            return false;
        }
    }
    plan = read;
    return true;
}

} // namespace config::ops
