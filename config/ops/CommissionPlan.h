#pragma once
// A line's plan for commissioning: the plant's folder of ADDRESS.profile files (the one a fleet
// comparison reads), the line's rate, and where factory-fresh modules answer.

#include "config/model/Profile.h"
#include "config/ops/ModuleScan.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace config::ops {

// Where a module leaves the factory answering (its rate is kFactoryBaudIndex).
inline constexpr uint8_t kFactoryAddress = 1;

struct CommissionPlan {
    std::string folder;
    std::map<uint8_t, model::ProfileValues> profiles; // by planned address
    std::map<uint8_t, std::string> files;             // the profile's file, by planned address
    uint8_t lineBaudIndex = kFactoryBaudIndex;        // the rate every module of the line takes
    uint8_t factoryAddress = kFactoryAddress;         // where a new module answers
    uint8_t factoryBaudIndex = kFactoryBaudIndex;

    // The profile's address setting, the rate and every other setting equal.
    bool Equal(uint8_t address, const model::ProfileValues& module) const;
    // The planned address whose whole profile (address and rate included) module holds.
    std::optional<uint8_t> HeldProfile(const model::ProfileValues& module) const;
};

// The address a profile's file name gives: "7.profile" is module 7; nothing for another name.
std::optional<uint8_t> ProfileFileAddress(const std::string& path);

// Every ADDRESS.profile of folder (other names are warnings). The line's rate is lineBaudIndex
// when given, else the rate the profiles share. Refused, with a Czech reason naming the file:
// a folder that cannot be read or holds no profile, a bad profile, one whose address setting
// differs from its file name, one that a write would refuse, and profiles whose rate differs
// from the line's (one line, one rate: a module at another rate would never be heard).
bool ReadCommissionPlan(const std::string& folder, std::optional<uint8_t> lineBaudIndex,
                        CommissionPlan& plan, std::string& error,
                        std::vector<std::string>& warnings);

} // namespace config::ops
