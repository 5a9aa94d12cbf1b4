/*
 * Turns the argument list into a CommandLine, or into one error text for the user.
 * ParseCommandLine registers the options group by group, and CLI11 hands each value to a callback
 * that checks it and stores it in the result. A bad value leaves a callback as a UsageError, while
 * CLI11's own complaints arrive as ParseError and are reworded by UsageText. CheckTogether then
 * looks at the combination, and the caller's object is written only once all of this has passed.
 */
#include "sim/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>

namespace sim {

namespace {

// Digits only, since strtoull alone would also accept leading blanks, a sign (turning "-1" into a
// huge number) and trailing text. Leading zeros are fine and the base stays 10, so "010" is 10. On
// false, value may have been overwritten.
bool ParseUnsigned(const std::string& text, unsigned long long max, unsigned long long& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    // strtoull sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for one of this number.
    errno = 0;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0 && value <= max;
}

} // namespace

// Reads the address, then one item per turn, with comma as the position in text of the comma
// before the next item. For "7,baud=19200,state=a,b" comma is 1, the item "baud=19200" ends at 10
// within rest, and comma becomes 1 + 1 + 10 = 12; the state item then takes "a,b" whole. out is
// left alone on failure.
bool ParseBusModule(const std::string& text, BusModuleOptions& out, std::string& error) {
    BusModuleOptions result;
    std::size_t comma = text.find(',');
    unsigned long long number = 0;
    // Without a comma, npos makes substr take the whole text, and the loop below is skipped.
    if (!ParseUnsigned(text.substr(0, comma), 255, number)) {
        error = "--module: expected an address 0-255 first, got \"" + text + "\"";
        return false;
    }
    result.address = static_cast<uint8_t>(number);
    while (comma != std::string::npos) {
        const std::string rest = text.substr(comma + 1);
        // Ends the list, because a file name may contain commas. baud= has to come before it:
        // "7,state=a,baud=600" names the file "a,baud=600".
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
        // next counts from the start of rest, which begins one past the old comma. npos is passed
        // on as it is, since adding to it would wrap around to a small position and keep the loop
        // going.
        comma = next == std::string::npos ? next : comma + 1 + next;
        if (item.compare(0, 5, "baud=") != 0) {
            error = "--module: expected baud=BD or state=FILE, got \"" + item + "\"";
            return false;
        }
        // Text that is no number goes on as rate 0, so that the one check below serves for it as
        // well. A rate is accepted only if turning it into an index and back gives the same rate;
        // a number near a real rate is therefore refused, not rounded.
        const uint32_t rate = ParseUnsigned(item.substr(5), UINT32_MAX, number) ? number : 0;
        const uint8_t index = config::model::BaudIndexFromRate(rate);
        if (config::model::BaudRateFromIndex(index) != rate) {
            error = "--module: baud must be one of 600, 1200, ... 115200, got \"" + item + "\"";
            return false;
        }
        result.baudIndex = index;
    }
    // baudIndex stays unset when no baud= was given, which leaves the rate to the module's
    // registers.
    out = result;
    return true;
}

namespace {

// A usage error found while a value is taken; CLI11 passes it through.
struct UsageError {
    std::string text;
};

// An option whose text goes to take as soon as it is read; an empty text is refused, so that no
// option falls back to its default unseen.
CLI::Option* AddValue(CLI::App& app, const std::string& names,
                      std::function<void(const std::string& name, const std::string& value)> take) {
    // The callback needs the option's name for its messages, but the name can be asked for only
    // once the option exists. Both share this string, which is filled in right after the option is
    // made and before parsing starts. The shared pointer keeps it alive after this function has
    // returned.
    auto name = std::make_shared<std::string>();
    CLI::Option* option =
        app.add_option_function<std::string>(names, [name, take](const std::string& value) {
            // Blanks and tabs alone count as empty. The test comes before take, so callbacks such
            // as the one for --state never see such a value.
            if (value.find_first_not_of(" \t") == std::string::npos) {
                throw UsageError{*name + " needs a value, got an empty one"};
            }
            take(*name, value);
        });
    *name = option->get_name();
    // Given twice, the later one counts.
    return option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// The limit is inclusive and is checked before take runs. Callers rely on this when they narrow
// the number: with 65535 as the limit, the cast to uint16_t for the port loses nothing.
CLI::Option* AddNumber(CLI::App& app, const std::string& names, unsigned long long max,
                       std::function<void(unsigned long long)> take) {
    return AddValue(app, names, [max, take](const std::string& name, const std::string& value) {
        unsigned long long number = 0;
        if (!ParseUnsigned(value, max, number)) {
            throw UsageError{name + ": expected a number 0-" + std::to_string(max) + ", got \"" +
                             value + "\""};
        }
        take(number);
    });
}

// Without the override CLI11 refuses "--verbose=false" and the like; UsageText words that as
// "takes no value".
CLI::Option* AddFlag(CLI::App& app, const std::string& names, bool& value) {
    return app.add_flag(names, value)->disable_flag_override();
}

void AddBusOptions(CLI::App& app, CommandLine& out) {
    // Repeats are collected in the order given, which becomes the modules' order on the bus. With
    // extra arguments off, each --module takes exactly one text, so in "--module 1 7" the 7 is
    // reported as an unknown argument instead of becoming a second module.
    app.add_option_function<std::vector<std::string>>(
           "--module",
           [&out](const std::vector<std::string>& values) {
               for (const std::string& value : values) {
                   BusModuleOptions module;
                   std::string error;
                   if (!ParseBusModule(value, module, error)) {
                       throw UsageError{error};
                   }
                   out.options.modules.push_back(module);
               }
           })
        ->allow_extra_args(false);
}

void AddLinkOptions(CLI::App& app, CommandLine& out) {
    // The callbacks run during parsing, after this function has returned. They refer through o to
    // the caller's object, which therefore has to stay in place until the parse is over.
    SimulatorOptions& o = out.options;
    AddNumber(app, "--udp-port", 65535,
              [&o](unsigned long long number) { o.udpPort = static_cast<uint16_t>(number); });
    AddValue(app, "--udp-bind",
             [&o](const std::string&, const std::string& value) { o.udpAddress = value; });
    app.add_flag_callback("--no-udp", [&o] { o.udp = false; })->disable_flag_override();
    AddFlag(app, "--pty", o.pty);
    AddValue(app, "--pty-link", [&o](const std::string&, const std::string& value) {
        // Asking for the link switches the pseudo-terminal on too, so CheckTogether accepts
        // --no-udp or --line-time with --pty-link alone.
        o.pty = true;
        o.ptyLink = value;
    });
    AddFlag(app, "--line-time", o.lineTime);
    AddNumber(app, "--turnaround", 1000, [&o](unsigned long long number) {
        o.turnaround = std::chrono::milliseconds(number);
    });
}

void AddControlOption(CLI::App& app, CommandLine& out) {
    AddValue(app, "--control",
             [&out](const std::string&, const std::string& value) { out.controlPipe = value; });
}

void AddStateOptions(CLI::App& app, CommandLine& out) {
    AddValue(app, "--state", [&out](const std::string&, const std::string& value) {
        out.options.stateFile = value;
    });
}

void AddFaultOptions(CLI::App& app, CommandLine& out) {
    FaultOptions& faults = out.options.faults;
    // Pairs each option with the field it fills, so that all five share one parser and one error
    // text. The pointers lead into out, not into this local table, and stay good when the table is
    // gone.
    const std::pair<const char*, FaultRate*> rates[] = {
        {"--drop", &faults.drop},
        {"--late", &faults.late},
        {"--bad-crc", &faults.badCrc},
        {"--wrong-seq", &faults.wrongSequence},
        {"--wrong-addr", &faults.wrongAddress},
    };
    for (const auto& [names, rate] : rates) {
        // The pointer is copied into a capture of its own, because C++17 does not let a lambda
        // capture a structured binding by name.
        AddValue(app, names, [rate = rate](const std::string& name, const std::string& value) {
            const std::optional<FaultRate> parsed = ParseFaultRate(value);
            if (!parsed) {
                throw UsageError{name + ": expected a probability 0-1 or every:N, got \"" + value +
                                 "\""};
            }
            *rate = *parsed;
        });
    }
    AddNumber(app, "--late-ms", kLongestLateMs, [&faults](unsigned long long number) {
        faults.lateMilliseconds = static_cast<uint32_t>(number);
    });
    // The limit is the type's own, so only a number too large for 64 bits is refused.
    AddNumber(app, "--seed", UINT64_MAX,
              [&faults](unsigned long long number) { faults.seed = number; });
}

// What no single option can tell: options that contradict each other, and modules that cannot
// all be answered.
bool CheckTogether(CommandLine& result, std::string& error) {
    // Only options as typed are compared here. Whether two modules share both address and baud
    // rate is left to Bus::Open, since a module without baud= takes its rate from registers not
    // yet read.
    const SimulatorOptions& o = result.options;
    if (!o.modules.empty() && !o.stateFile.empty()) {
        error = "--state is for the one default module; with --module use state=FILE";
        return false;
    }
    for (std::size_t i = 0; i < o.modules.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            const BusModuleOptions& a = o.modules[i];
            const BusModuleOptions& b = o.modules[j];
            if (!a.stateFile.empty() && a.stateFile == b.stateFile) {
                error = "--module: two modules share the state file \"" + a.stateFile + "\"";
                return false;
            }
            // A warning and not an error, because the modules can still be told apart by baud rate
            // on the pseudo-terminal. It is given per pair: three modules at one address make
            // three warnings.
            if (o.udp && a.address && b.address && *a.address == *b.address) {
                result.warnings.push_back(
                    "two modules at address " + std::to_string(*a.address) +
                    ": no frame over UDP carries a baud rate, so only the first of them answers "
                    "there");
            }
        }
    }
    // Tests the settings after all options were read, so the order of --no-udp and --pty on the
    // command line does not matter.
    if (!o.udp && !o.pty) {
        error = "--no-udp needs --pty or --pty-link: nothing would be served";
        return false;
    }
    if (o.lineTime && !o.pty) {
        error = "--line-time needs --pty or --pty-link: only a serial line has a line's time";
        return false;
    }
    return true;
}

// CLI11's words for what was wrong, naming the option or argument.
std::string UsageText(const CLI::ParseError& e) {
    const std::string message = e.what();
    // CLI11 puts the leftover arguments after the last ": " of its message; the 2 skips the colon
    // and the blank.
    if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
        return "unknown option or argument \"" + message.substr(message.rfind(": ") + 2) +
               "\" (see --help)";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
        // The message starts with the option's name, which ends at the first colon or blank,
        // whichever comes first. Where CLI11 leaves the dashes off, they are put back so that the
        // user sees the option as it is typed.
        std::string name = message.substr(0, message.find_first_of(": "));
        if (name.compare(0, 1, "-") != 0) {
            name = "--" + name;
        }
        // The same exception type covers a flag that was given a value and an option that lacks
        // one; only the wording of the message separates the two.
        return message.find("flag override") != std::string::npos ? name + " takes no value"
                                                                  : name + " needs a value";
    }
    return message;
}

} // namespace

// arguments holds what follows the program's name. Everything is gathered in a local result, so on
// false out keeps its old contents and only error is set.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& out,
                      std::string& error) {
    CommandLine result;
    CLI::App app{"rt417-sim", "rt417-sim"};
    // The same options on every system: CLI11 would also take "/name" as an option on Windows.
    app.allow_windows_style_options(false);
    // The help is our own text, which explains the module as well as the options.
    app.set_help_flag();
    AddFlag(app, "-h,--help", result.help);
    AddFlag(app, "-V,--version", result.version);
    AddFlag(app, "-v,--verbose", result.verbose);
    AddBusOptions(app, result);
    AddLinkOptions(app, result);
    AddStateOptions(app, result);
    AddControlOption(app, result);
    AddFaultOptions(app, result);
    // CLI11's parse for a vector takes arguments from its back, so they are handed over last
    // first.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        error = UsageText(e);
        return false;
    } catch (const UsageError& e) {
        error = e.text;
        return false;
    }
    // Asking for help or the version skips the checks across options, so "--help --no-udp" still
    // shows the help. Single values have been checked by then, and a bad one is an error even
    // beside --help.
    if (!result.help && !result.version && !CheckTogether(result, error)) {
        return false;
    }
    out = result;
    return true;
}

// The text is fixed and nothing in it is computed, so a changed default or limit has to be changed
// here by hand as well, such as the 1000 that AddLinkOptions sets for --turnaround. In this raw
// string line breaks and quotes stand as they are, but a closing parenthesis directly followed by
// a double quote would end it.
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
  --control FIFO      change the running bus through the named pipe FIFO (made when missing):
                      write one line per change, e.g. echo add > FIFO
                        add              a factory-fresh module joins the bus (address 1,
                                         9600 Bd, factory registers)
                        restart ADDRESS  the modules answering at ADDRESS are switched off and
                                         on (a new address or baud rate takes effect)
                        restart          every module is switched off and on
                      Each change is told on standard output ("module 2 added: address 1,
                      baud index 4"). Modules that answer one request at once collide, as on
                      a real line: the answer arrives damaged.

Links
  --udp-port N        serve UDP on port N (default 5000; 0 picks a free port)
  --udp-bind ADDR     IPv4 address to bind UDP to (default 127.0.0.1, this machine only)
  --no-udp            no UDP (needs --pty)
  --pty               also serve a pseudo-terminal; point a serial driver's device override
                      at its path. Requests at a baud rate other than the module's are ignored.
  --pty-link PATH     as --pty, and make PATH a symbolic link to the pseudo-terminal
  --line-time         the pseudo-terminal keeps a real line's time at the rate the driver
                      set: every byte takes 10 bit times each way, and the module starts its
                      answer a turnaround after the request's last byte (for benchmarks)
  --turnaround MS     the module's turnaround with --line-time, 0-1000 ms (default 5)
  The UDP port, the pseudo-terminal's path and each module are printed on standard output
  once serving:
    udp 127.0.0.1 5000
    pty /dev/pts/7
    module address 1, baud index 4

State
  --state FILE        keep the registers in FILE: read at start (a missing file is created
                      with the factory defaults), written after every register write and on exit
                      (through a symbolic link, which stays);
                      for the one default module (with --module, use state=FILE).
                      The file is read as written: a byte-order mark, CR LF line ends,
                      comments, any order and registers left out (they keep their factory
                      value) are accepted; a register given twice, a line that is no
                      "<register> <value>" or a directory is refused with the line number or
                      reason (exit status 2). A file that is not in the simulator's own form
                      (every register, one per line) is named on standard error at start
                      before it is rewritten in that form.

Fault injection (for testing drivers; each RATE is a probability such as 0.05, or every:N for
the Nth, 2Nth, ... request addressed to the module). The request is still carried out; only the
answer is spoilt. When several fall on one request, the first listed wins.
  --drop RATE         send no answer
  --late RATE         answer after --late-ms milliseconds (default 600: past the serial
                      drivers' wait for an answer's first byte at every baud rate, 273 ms
                      at 600 Bd). Over UDP an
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
  -V, --version       show the version

Exit status: 0 after a clean stop, 1 when a link or the state file fails while serving,
2 for wrong usage (an unknown option, a bad or empty value, a state file that cannot be used).
)";
}

} // namespace sim
