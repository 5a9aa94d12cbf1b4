/*
 * Turns option texts into checked values while CLI11 parses the command line. AddValueOption wraps
 * a conversion in the blank check, and the conversions mostly call Number or BaudIndex, which
 * return a value in range or throw UsageError with the option's name. AddLinkOptions and
 * AddWatchOptions register such options, and AddCommand gives a new subcommand the link options as
 * well. The callbacks keep references into the structures passed in, so these must outlive the
 * parsing.
 */
#include "cli/OptionValues.h"

#include "cli/HostName.h"
#include "cli/JournalledWrite.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "platform/IntText.h"

#include <memory>

namespace cli {

namespace {

bool Blank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Built from the table itself, so the refusal in BaudIndex follows a change of the rates. The
// separator goes before each rate but the first.
std::string BaudList() {
    std::string list;
    for (const config::model::BaudRow& row : config::model::kBaudTable) {
        list += (list.empty() ? "" : ", ") + std::to_string(row.rate);
    }
    return list;
}

constexpr const char* kLinkGroup = "Volby rozhraní (platí pro každý příkaz)";

} // namespace

CLI::Option*
AddValueOption(CLI::App& app, const std::string& names,
               std::function<void(const std::string& option, const std::string& text)> convert,
               const std::string& description, const std::string& typeName) {
    // The option's name is known once CLI11 has read the names.
    auto name = std::make_shared<std::string>();
    // The callback outlives this call, so it shares ownership of the name, which is filled in
    // below before parsing can run it.
    CLI::Option* option = app.add_option_function<std::string>(
        names,
        [name, convert](const std::string& text) {
            if (Blank(text)) {
                throw UsageError{*name + ": prázdná hodnota"};
            }
            convert(*name, text);
        },
        description);
    *name = option->get_name();
    // Given twice, the later one counts, as with the tools of the field.
    return option->type_name(typeName)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

uint32_t Number(const std::string& option, const std::string& text, uint32_t low, uint32_t high) {
    const std::optional<int32_t> value = platform::ParseInt(text);
    // Negative values are refused before the casts, which would turn -1 into 4294967295. Both
    // bounds are accepted: with 0 to 255, 255 passes and 256 throws. A text that ParseInt cannot
    // read ends in the same message.
    if (!value || *value < 0 || static_cast<uint32_t>(*value) < low ||
        static_cast<uint32_t>(*value) > high) {
        throw UsageError{option + ": hodnota \"" + text + "\" musí být číslo v rozsahu " +
                         std::to_string(low) + "-" + std::to_string(high)};
    }
    return static_cast<uint32_t>(*value);
}

uint8_t BaudIndex(const std::string& option, const std::string& text) {
    const std::optional<int32_t> rate = platform::ParseInt(text);
    // A text that is no number skips the loop and meets the same refusal as a rate the table
    // lacks.
    for (uint8_t index = 0; rate && index < config::model::kBaudIndexCount; ++index) {
        // Compared in 64 bits, so a negative rate stays negative and cannot match a table rate by
        // wrapping.
        if (static_cast<int64_t>(config::model::kBaudTable[index].rate) == *rate) {
            return index;
        }
    }
    throw UsageError{option + ": rychlost \"" + text + "\" musí být jedna z " + BaudList() + " Bd"};
}

void AddLinkOptions(CLI::App& app, Options& options) {
    LinkOptions& link = options.link;
    AddValueOption(
        app, "-l,--link",
        [&link](const std::string& option, const std::string& text) {
            std::string error;
            // The host is resolved first and the check below runs on the resolved text, so what is
            // stored is exactly what was checked.
            const std::optional<std::string> resolved = ResolveLanHost(text, error);
            if (!resolved) {
                throw UsageError{option + ": " + error};
            }
            // Parsed only to refuse a wrong link during parsing; the choice itself is dropped and
            // the text is kept.
            if (!config::model::ParseLinkChoice(*resolved, &error)) {
                throw UsageError{option + ": " + error};
            }
            link.link = *resolved;
        },
        "rozhraní: com:N | isa:BASE | pci | usb | lan:HOST[:PORT]", "LINK")
        ->group(kLinkGroup);
    AddValueOption(
        app, "-t,--timeout",
        [&link](const std::string& option, const std::string& text) {
            link.timeout = Number(option, text, 0, 65535);
        },
        "UDP timeout v ms (výchozí 100)", "MS")
        ->group(kLinkGroup);
    AddValueOption(
        app, "-a,--address",
        [&link](const std::string& option, const std::string& text) {
            // Number has already refused anything above 255, so the cast loses nothing.
            link.address = static_cast<uint8_t>(Number(option, text, 0, 255));
        },
        "adresa modulu 0-255", "N")
        ->group(kLinkGroup);
    AddValueOption(
        app, "-b,--baud",
        [&link](const std::string& option, const std::string& text) {
            // Keeps the rate in Bd, not its index. BaudIndex throws instead of returning an index
            // outside the table, so the lookup stays in bounds.
            link.baud = config::model::kBaudTable[BaudIndex(option, text)].rate;
        },
        "komunikační rychlost 600 ... 115200 Bd", "BD")
        ->group(kLinkGroup);
    AddValueOption(
        app, "--settings",
        [&link](const std::string&, const std::string& text) { link.settingsFile = text; },
        "rozhraní ze zadaného souboru nastavení", "FILE")
        ->group(kLinkGroup);
    AddValueOption(
        app, "-r,--retries",
        [&link](const std::string& option, const std::string& text) {
            link.retries = Number(option, text, 0, 100);
        },
        "opakování dotazu bez odpovědi nebo s vadnou odpovědí (výchozí 2)", "N")
        ->group(kLinkGroup);
    app.add_flag("--json", options.json, "jeden dokument JSON místo textu")->group(kLinkGroup);
    app.add_flag("-v,--verbose", options.verbose,
                 "každý odeslaný a přijatý rámec s časem na chybový výstup")
        ->group(kLinkGroup);
    AddJournalOption(app, options);
}

void AddWatchOptions(CLI::App& command, WatchOptions& watch) {
    command.add_flag("-w,--watch", watch.watch, "opakuje čtení s časovou značkou");
    AddValueOption(
        command, "-i,--interval",
        [&watch](const std::string& option, const std::string& text) {
            // At least 1 ms and at most 86400000 ms, which is 24 hours. Giving an interval turns
            // the repeating on, so --watch need not be given too.
            watch.intervalMs = Number(option, text, 1, 86400000);
            watch.watch = true;
        },
        "odstup čtení v ms (výchozí 500)", "MS");
    AddValueOption(
        command, "-c,--count",
        [&watch](const std::string& option, const std::string& text) {
            // Zero readings are refused, and the upper bound is the largest value the 32-bit
            // result of ParseInt can hold. Like the interval, a count implies --watch.
            watch.count = Number(option, text, 1, INT32_MAX);
            watch.watch = true;
        },
        "počet čtení", "N");
    command.add_flag("--csv", watch.csv, "CSV: záhlaví a řádky");
}

CLI::App* AddCommand(CLI::App& parent, const std::string& name, const std::string& description,
                     Options& options) {
    CLI::App* command = parent.add_subcommand(name, description);
    command->group("Příkazy");
    // Holds for options added from here on, so it must come before the command's own options. The
    // help option already exists by now and is given its heading separately.
    command->option_defaults()->group("Volby");
    command->get_help_ptr()->group("Volby");
    // Lets an option this command does not know be tried on the parent, so the program's own
    // options may also follow the command's name.
    command->fallthrough();
    // Listed with every command, so that its --help shows all it takes; the values land in the
    // same place wherever they are given.
    AddLinkOptions(*command, options);
    return command;
}

} // namespace cli
