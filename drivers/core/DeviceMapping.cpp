/*
 * Turns each kind of serial link into a device path by looking through the /dev and sysfs trees
 * under the given roots. The ISA and PCI lookups walk the ttyS entries of the sysfs tty class in
 * number order and stop at the first whose attributes match, while the COM lookup only computes a
 * name and touches no file. Filesystem errors are taken as error codes, so an unreadable folder
 * counts as an empty one and ends in the "not found" code of that kind. No device is opened here,
 * so a returned path can be gone by the time it is used.
 */
#include "drivers/core/DeviceMapping.h"

#include "drivers/core/DriverCodes.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

namespace drivers {

namespace fs = std::filesystem;

namespace {

// The number after a name's prefix ("ttyS12" → 12), when all the rest are digits.
std::optional<unsigned long> NumberAfter(const std::string& name, const std::string& prefix) {
    // At most nine digits are taken, so the sum below stays under 1000000000 and fits even a
    // 32-bit unsigned long. The bare prefix gives nothing.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() - prefix.size() > 9) {
        return std::nullopt;
    }
    unsigned long number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}

// Names in a folder that are prefix + number, in the order of their numbers.
std::vector<std::string> NumberedNames(const fs::path& folder, const std::string& prefix) {
    // Pairs sort by number first, so ttyS2 comes before ttyS10; sorting the names alone would put
    // ttyS10 first.
    std::vector<std::pair<unsigned long, std::string>> found;
    std::error_code error;
    // A missing folder gives the end iterator at once; an error midway ends the walk and keeps the
    // names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (const auto number = NumberAfter(name, prefix)) {
            found.emplace_back(*number, name);
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    for (auto& entry : found) {
        names.push_back(std::move(entry.second));
    }
    return names;
}

bool IsUsbSerialName(const std::string& name) {
    // The test is whether a number is present, not its value, so ttyUSB0 counts.
    return NumberAfter(name, "ttyUSB") || NumberAfter(name, "ttyACM");
}

// udev links each by-id name straight to its node ("../../ttyUSB0"). A link whose node is gone
// (the converter unplugged) is passed over.
std::optional<std::string> StableUsbSerialName(const std::string& devRoot) {
    const fs::path folder = fs::path(devRoot) / "serial" / "by-id";
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified; sorting makes the choice repeatable when several converters
    // are plugged in.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const fs::path link = folder / name;
        std::error_code linkError;
        const fs::path target = fs::read_symlink(link, linkError);
        // The link's own text gives the node name even when the link dangles; exists follows the
        // link and so tells whether the node is there.
        if (!linkError && IsUsbSerialName(target.filename().string()) &&
            fs::exists(link, linkError)) {
            return link.string();
        }
    }
    return std::nullopt;
}

fs::path TtyClass(const std::string& sysRoot) {
    return fs::path(sysRoot) / "class" / "tty";
}

std::optional<unsigned long> PortOf(const fs::path& ttyFolder) {
    std::ifstream file(ttyFolder / "port");
    std::string text;
    if (!(file >> text)) {
        return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long port = std::strtoul(text.c_str(), &end, 16); // sysfs writes "0x3f8"
    // The whole word must be a hexadecimal number: "0x3f8" gives 1016, while a word without digits
    // or with a trailing letter such as "3f8z" gives nothing.
    if (end == text.c_str() || *end != '\0') {
        return std::nullopt;
    }
    return port;
}

// The subsystem link ends in the name of the bus, as in "bus/pci". A tty without a device link
// gives an error and counts as not PCI.
bool OnPciBus(const fs::path& ttyFolder) {
    std::error_code error;
    const fs::path bus = fs::read_symlink(ttyFolder / "device" / "subsystem", error);
    return !error && bus.filename() == "pci";
}

DeviceChoice Device(const std::string& devRoot, const std::string& name) {
    return {kOk, (fs::path(devRoot) / name).string()};
}

} // namespace

DeviceChoice ComPortDevice(uint32_t comPort, const std::string& devRoot) {
    // Refused before the subtraction below, which would wrap 0 to 4294967295. COM1 becomes ttyS0.
    if (comPort == 0) {
        return {kComPortZero, {}};
    }
    return Device(devRoot, "ttyS" + std::to_string(comPort - 1));
}

DeviceChoice IsaCardDevice(uint32_t baseAddress, const std::string& devRoot,
                           const std::string& sysRoot) {
    for (const std::string& name : NumberedNames(TtyClass(sysRoot), "ttyS")) {
        const auto port = PortOf(TtyClass(sysRoot) / name);
        // Compared as numbers, so the case and prefix of the sysfs text do not matter; an entry
        // without a readable port is skipped.
        if (port && *port == baseAddress) {
            return Device(devRoot, name);
        }
    }
    return {kNoIsaCard, {}};
}

DeviceChoice PciCardDevice(const std::string& devRoot, const std::string& sysRoot) {
    for (const std::string& name : NumberedNames(TtyClass(sysRoot), "ttyS")) {
        if (OnPciBus(TtyClass(sysRoot) / name)) {
            return Device(devRoot, name);
        }
    }
    return {kNoPciCard, {}};
}

DeviceChoice UsbConverterDevice(const std::string& devRoot) {
    if (auto stable = StableUsbSerialName(devRoot)) {
        return {kOk, std::move(*stable)};
    }
    // ttyACM is reached only when no ttyUSB node exists, so ttyUSB5 wins over ttyACM0.
    for (const char* prefix : {"ttyUSB", "ttyACM"}) {
        const auto names = NumberedNames(devRoot, prefix);
        if (!names.empty()) {
            return Device(devRoot, names.front());
        }
    }
    return {kNoUsbConverter, {}};
}

DeviceChoice DeviceOrOverride(const std::string& variable, const DeviceChoice& mapped) {
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr || *value == '\0') {
        return mapped;
    }
    // An override succeeds even when the mapping failed, and its path is not checked here. Without
    // one, the mapped choice keeps its failure code.
    return {kOk, value};
}

} // namespace drivers
