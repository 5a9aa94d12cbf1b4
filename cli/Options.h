#pragma once
// What rt417ctl was asked to do: its command line, parsed.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The program's exit statuses.
enum ExitStatus : int {
    kExitOk = 0,
    kExitFailed = 1,        // the link or the module failed
    kExitUsage = 2,         // wrong usage or a bad profile
    kExitDifferent = 3,     // config diff found differences
    kExitInterrupted = 130, // stopped by SIGINT or SIGTERM, as a shell reports it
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
    RegisterRead,
    RegisterWrite,
    History,
    Commission,
};

// Where the module is; anything not given comes from the tool's settings file.
struct LinkOptions {
    std::optional<std::string> link; // com:N | isa:BASE | pci | usb | lan:HOST[:PORT]
    std::optional<uint32_t> timeout; // UDP time-out in ms
    std::optional<uint8_t> address;
    std::optional<uint32_t> baud; // Bd, a rate of the baud table
    std::optional<std::string> settingsFile;
    // Repeats of a transaction that met no answer or a damaged one: reads and writes checked by
    // reading back are safe to repeat.
    uint32_t retries = 2;
};

struct ScanOptions {
    uint8_t firstAddress = 0;
    uint8_t lastAddress = 255;
    std::vector<uint8_t> baudIndexes; // empty: the link's own baud rate
    bool first = false;               // stop at the first module found
    bool progress = false;            // show progress on standard error (a terminal)
};

// A reading repeated until stopped or counted out (freq, inputs, status).
struct WatchOptions {
    bool watch = false;
    uint32_t intervalMs = 500;
    std::optional<uint64_t> count;
    bool csv = false;
};

// commission DIR: new modules given their planned address and profile. The planned address
// itself is the link option --address.
struct CommissionOptions {
    std::string folder;
    std::optional<uint8_t> lineBaudIndex; // the profiles' shared rate when not given
    uint8_t factoryAddress = 1;
    uint8_t factoryBaudIndex = 4; // 9600 Bd
    bool loop = false;
};

struct Options {
    LinkOptions link;
    bool json = false;
    Command command = Command::Ident;
    std::string file; // config save/load/diff
    bool keepAddress = false;
    bool keepBaud = false;
    bool changeBaud = false;              // config load: the profile's baud rate too
    std::vector<std::string> assignments; // config set NAME=VALUE ...
    uint8_t outputs = 0;
    WatchOptions watch;
    bool clearStatus = false;
    ScanOptions scan;
    uint8_t firstRegister = 0; // register read/write
    uint32_t registerCount = 1;
    uint8_t registerValue = 0;
    bool terminal = false;            // standard error is a terminal: progress lines there
    std::string journal;              // empty: the user's journal
    std::string diffFolder;           // config diff --all: a profile ADDRESS.profile per module
    bool diffScan = false;            // config diff --all --scan: the modules a scan finds
    std::optional<std::time_t> since; // history
    bool verbose = false; // every frame sent and received, with its time, on standard error
    CommissionOptions commission;
};

} // namespace cli
