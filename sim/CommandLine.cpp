#include "sim/CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}

} // namespace

bool ParseBusModule(const std::string& text, BusModuleOptions& out, std::string& error) {
    BusModuleOptions result;
    std::size_t comma = text.find(',');
    unsigned long long number = 0;
    if (!ParseUnsigned(text.substr(0, comma), 255, number)) {
        error = "--module: expected an address 0-255 first, got \"" + text + "\"";
        return false;
    }
    result.address = static_cast<uint8_t>(number);
    while (comma != std::string::npos) {
        const std::string rest = text.substr(comma + 1);
        if (rest.compare(0, 6, "state=") == 0) {
            result.stateFile = rest.substr(6);
            if (result.stateFile.empty()) {
                error = "--module: state= needs a file name in \"" + text + "\"";
                return false;
            }
            break;
        }
        const std::size_t next = rest.find(',');
        const std::string item = rest.substr(0, next);
        comma = next == std::string::npos ? next : comma + 1 + next;
        if (item.compare(0, 5, "baud=") != 0) {
            error = "--module: expected baud=BD or state=FILE, got \"" + item + "\"";
            return false;
        }
        const uint32_t rate = ParseUnsigned(item.substr(5), UINT32_MAX, number) ? number : 0;
        const uint8_t index = config::model::BaudIndexFromRate(rate);
        if (config::model::BaudRateFromIndex(index) != rate) {
            error = "--module: baud must be one of 600, 1200, ... 115200, got \"" + item + "\"";
            return false;
        }
        result.baudIndex = index;
    }
    out = result;
    return true;
}

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& out,
                      std::string& error) {
    CommandLine result;
    SimulatorOptions& o = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::string value;
        bool hasValue = false;
        const std::size_t equals = name.find('=');
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        auto takeValue = [&]() {
            if (!hasValue) {
                if (i + 1 >= arguments.size()) {
                    error = name + " needs a value";
                    return false;
                }
                value = arguments[++i];
            }
            return true;
        };
        auto takeNumber = [&](unsigned long long max, unsigned long long& number) {
            if (!takeValue()) {
                return false;
            }
            if (!ParseUnsigned(value, max, number)) {
                error = name + ": expected a number 0-" + std::to_string(max) + ", got \"" + value +
                        "\"";
                return false;
            }
            return true;
        };
        auto takeRate = [&](FaultRate& rate) {
            if (!takeValue()) {
                return false;
            }
            const std::optional<FaultRate> parsed = ParseFaultRate(value);
            if (!parsed) {
                error = name + ": expected a probability 0-1 or every:N, got \"" + value + "\"";
                return false;
            }
            rate = *parsed;
            return true;
        };
        const bool isFlag = name == "-h" || name == "--help" || name == "-v" ||
                            name == "--verbose" || name == "--no-udp" || name == "--pty";
        if (isFlag && hasValue) {
            error = name + " takes no value";
            return false;
        }
        unsigned long long number = 0;
        bool ok = true;
        if (name == "-h" || name == "--help") {
            result.help = true;
        } else if (name == "-v" || name == "--verbose") {
            result.verbose = true;
        } else if (name == "--udp-port") {
            ok = takeNumber(65535, number);
            o.udpPort = static_cast<uint16_t>(number);
        } else if (name == "--udp-bind") {
            ok = takeValue();
            o.udpAddress = value;
        } else if (name == "--no-udp") {
            o.udp = false;
        } else if (name == "--pty") {
            o.pty = true;
        } else if (name == "--pty-link") {
            ok = takeValue();
            o.pty = true;
            o.ptyLink = value;
        } else if (name == "--state") {
            ok = takeValue();
            o.stateFile = value;
        } else if (name == "--module") {
            BusModuleOptions module;
            ok = takeValue() && ParseBusModule(value, module, error);
            o.modules.push_back(module);
        } else if (name == "--drop") {
            ok = takeRate(o.faults.drop);
        } else if (name == "--late") {
            ok = takeRate(o.faults.late);
        } else if (name == "--bad-crc") {
            ok = takeRate(o.faults.badCrc);
        } else if (name == "--wrong-seq") {
            ok = takeRate(o.faults.wrongSequence);
        } else if (name == "--wrong-addr") {
            ok = takeRate(o.faults.wrongAddress);
        } else if (name == "--late-ms") {
            ok = takeNumber(kLongestLateMs, number);
            o.faults.lateMilliseconds = static_cast<uint32_t>(number);
        } else if (name == "--seed") {
            ok = takeNumber(UINT64_MAX, number);
            o.faults.seed = number;
        } else {
            error = "unknown option \"" + arguments[i] + "\" (see --help)";
            return false;
        }
        if (!ok) {
            return false;
        }
    }
    if (!result.options.modules.empty() && !result.options.stateFile.empty()) {
        error = "--state is for the one default module; with --module use state=FILE";
        return false;
    }
    for (std::size_t i = 0; i < result.options.modules.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const BusModuleOptions& a = result.options.modules[i];
            const BusModuleOptions& b = result.options.modules[j];
            if (!a.stateFile.empty() && a.stateFile == b.stateFile) {
                error = "--module: two modules share the state file \"" + a.stateFile + "\"";
                return false;
            }
        }
    }
    if (!result.options.udp && !result.options.pty) {
        error = "--no-udp needs --pty or --pty-link: nothing would be served";
        return false;
    }
    out = result;
    return true;
}

std::string HelpText() {
    return R"(Usage: rt417-sim [options]

Simulates RT-417 I/O modules on the wire protocol of the RT-417 link drivers, so that the
tool and the drivers run end to end without hardware. Stops cleanly on Ctrl+C (SIGINT) or
SIGTERM, saving the state file.

The module
  Answers only requests carrying its own address: 1 and 9600 Bd by factory default. Its 64
  one-byte registers start as the tool's default configuration (63 address = 1, 62 baud index
  = 4, K1 = K2 = 1 in registers 2/3 and 5/6, negations 33 and 34 = 0xFF, all else 0). A new
  address (register 63) or baud index (62) takes effect at the next start, as on a real
  module; a baud index above 8 is refused (status 3), as is a register number above 63
  (status 2). Live values: frequency (a slow sine around the middle of the range: 0-100 kHz,
  or 0-1 kHz when bit 0 of register 0 is set), its period, and the converted value frequency *
  K1 / K2 (status 3 while K2 is 0 or the value is too large for the module's number). DIN0-DIN7 count up once a second, then pass the input
  negation. DOUT0-DOUT7 take their initial state (register 32) at start and then what command
  1 writes; DOUT0-DOUT2 follow their comparator when bit 0 of their function register is set
  (on at the activation limit, off at the deactivation limit, comparing the converted value);
  the output negation applies last. The status register holds PWR (bit 4) after start;
  command 101 clears it. Identification: "RT417SIM" and version "1.02".

The bus
  --module ADDR[,baud=BD][,state=FILE]
                      put a module on the bus at address ADDR (0-255), answering at BD Bd
                      (600 ... 115200; default its registers' rate, 9600 from the factory),
                      with its registers kept in FILE (as --state; FILE takes the rest of the
                      text). Repeat for more modules; each answers only its own address, and on
                      the pseudo-terminal only at its own baud rate, with registers and live
                      values of its own. ADDR and BD replace what FILE holds at start. Without
                      --module: one module, as described above. Two modules at one address and
                      one baud rate are refused.
                        rt417-sim --pty --module 1 --module 7,baud=19200 --module 200,baud=600

Links
  --udp-port N        serve UDP on port N (default 5000; 0 picks a free port)
  --udp-bind ADDR     IPv4 address to bind UDP to (default 127.0.0.1, this machine only)
  --no-udp            no UDP (needs --pty)
  --pty               also serve a pseudo-terminal; point a serial driver's device override
                      at its path. Requests at a baud rate other than the module's are ignored.
  --pty-link PATH     as --pty, and make PATH a symbolic link to the pseudo-terminal
  The UDP port, the pseudo-terminal's path and each module are printed on standard output
  once serving:
    udp 127.0.0.1 5000
    pty /dev/pts/7
    module address 1, baud index 4

State
  --state FILE        keep the registers in FILE: read at start (a missing file is created
                      with the factory defaults), written after every register write and on exit
                      (through a symbolic link, which stays);
                      for the one default module (with --module, use state=FILE)

Fault injection (for testing drivers; each RATE is a probability such as 0.05, or every:N for
the Nth, 2Nth, ... request addressed to the module). The request is still carried out; only the
answer is spoilt. When several fall on one request, the first listed wins.
  --drop RATE         send no answer
  --late RATE         answer after --late-ms milliseconds (default 600: past the serial
                      drivers' deadline at every baud rate, 439 ms at 600 Bd). Over UDP an
                      answer is late only when --late-ms exceeds the time-out the tool gives
                      LKN1418 ("UDP timeout", 100 ms when 0): the default covers time-outs up
                      to 599 ms; for a longer one give a longer --late-ms.
  --bad-crc RATE      damage a data byte of the answer, so that its CRC does not match
  --wrong-seq RATE    answer with the next sequence number
  --wrong-addr RATE   answer with the next module address
  --late-ms MS        delay of a late answer (0-70000, past the longest UDP time-out)
  --seed N            seed of the random faults (default 1): equal seeds, equal faults

Other
  -v, --verbose       log every request and answer on standard error
  -h, --help          show this text
)";
}

} // namespace sim
