#pragma once
// What rt417ctl was asked to do: its command line, parsed.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The program's exit statuses.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,    // the link or the module failed
    kExitUsage = 2,     // wrong usage or a bad profile
    kExitDifferent = 3, // config diff found differences
};

enum class Command {
    Ident,
    ConfigShow,
    ConfigSave,
    ConfigLoad,
    ConfigDiff,
    ConfigSet,
    Inputs,
    Outputs,
    Freq,
    Status,
    Scan,
};

// Where the module is; anything not given comes from the tool's settings file.
struct LinkOptions {
    std::optional<std::string> link; // com:N | isa:BASE | pci | usb | lan:IPV4[:PORT]
    std::optional<uint32_t> timeout; // UDP time-out in ms
    std::optional<uint8_t> address;
    std::optional<uint32_t> baud; // Bd, a rate of the baud table
    std::optional<std::string> settingsFile;
};

struct ScanOptions {
    uint8_t firstAddress = 0;
    uint8_t lastAddress = 255;
    std::vector<uint8_t> baudIndexes; // empty: the link's own baud rate
    bool first = false;               // stop at the first module found
    bool progress = false;            // show progress on standard error (a terminal)
};

struct FreqOptions {
    bool watch = false;
    uint32_t intervalMs = 500;
    std::optional<uint64_t> count;
    bool csv = false;
};

struct Options {
    LinkOptions link;
    bool json = false;
    Command command = Command::Ident;
    std::string file; // config save/load/diff
    bool keepAddress = false;
    bool keepBaud = false;
    std::vector<std::string> assignments; // config set NAME=VALUE ...
    uint8_t outputs = 0;
    FreqOptions freq;
    bool clearStatus = false;
    ScanOptions scan;
};

} // namespace cli
