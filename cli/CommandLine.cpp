#include "cli/CommandLine.h"

#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "platform/IntText.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

// Texts of options taken as given and checked afterwards, so every value goes through the tool's
// own integer syntax and every complaint is worded alike.
struct RawValues {
    std::string link;
    std::string timeout;
    std::string address;
    std::string baud;
    std::string settings;
    std::string outputs;
    std::string interval;
    std::string count;
    std::string addresses;
    std::string bauds;
    std::string scanTimeout;
};

struct UsageError {
    std::string text;
};

uint32_t Number(const std::string& option, const std::string& text, uint32_t low, uint32_t high) {
    const std::optional<int32_t> value = platform::ParseInt(text);
    if (!value || *value < 0 || static_cast<uint32_t>(*value) < low ||
        static_cast<uint32_t>(*value) > high) {
        throw UsageError{option + ": hodnota \"" + text + "\" musí být číslo v rozsahu " +
                         std::to_string(low) + "-" + std::to_string(high)};
    }
    return static_cast<uint32_t>(*value);
}

std::string BaudList() {
    std::string list;
    for (const config::model::BaudRow& row : config::model::kBaudTable) {
        list += (list.empty() ? "" : ", ") + std::to_string(row.rate);
    }
    return list;
}

uint8_t BaudIndex(const std::string& option, const std::string& text) {
    const std::optional<int32_t> rate = platform::ParseInt(text);
    for (uint8_t index = 0; rate && index < config::model::kBaudIndexCount; ++index) {
        if (static_cast<int64_t>(config::model::kBaudTable[index].rate) == *rate) {
            return index;
        }
    }
    throw UsageError{option + ": rychlost \"" + text + "\" musí být jedna z " + BaudList() + " Bd"};
}

void TakeAddresses(const std::string& text, ScanOptions& scan) {
    const std::size_t dash = text.find('-', 1);
    scan.firstAddress = static_cast<uint8_t>(Number("--addresses", text.substr(0, dash), 0, 255));
    scan.lastAddress =
        dash == std::string::npos
            ? scan.firstAddress
            : static_cast<uint8_t>(Number("--addresses", text.substr(dash + 1), 0, 255));
    if (scan.lastAddress < scan.firstAddress) {
        throw UsageError{"--addresses: \"" + text + "\" má začátek za koncem"};
    }
}

void TakeBauds(const std::string& text, ScanOptions& scan) {
    if (text == "all") {
        for (uint8_t index = 0; index < config::model::kBaudIndexCount; ++index) {
            scan.baudIndexes.push_back(index);
        }
        return;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        const uint8_t index = BaudIndex("--bauds", text.substr(start, comma - start));
        scan.baudIndexes.push_back(index);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

void Translate(CLI::App& app) {
    auto formatter = app.get_formatter();
    formatter->label("Usage", "Použití");
    formatter->label("OPTIONS", "VOLBY");
    formatter->label("Options", "Volby");
    formatter->label("SUBCOMMAND", "PŘÍKAZ");
    formatter->label("SUBCOMMANDS", "PŘÍKAZY");
    formatter->label("Subcommands", "Příkazy");
    formatter->label("Positionals", "Argumenty");
    formatter->label("REQUIRED", "POVINNÉ");
    formatter->column_width(34);
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Konfigurace a sledování modulu RT-417 z příkazové řádky.", "rt417ctl"};
    Translate(app);
    // Options and commands go under Czech headings; CLI11 names a group by its first member.
    app.option_defaults()->group("Volby");
    app.set_help_flag("-h,--help", "vypíše tuto nápovědu (i u příkazu)");
    app.require_subcommand(1, 1);
    app.fallthrough();
    app.footer("Bez voleb rozhraní platí rozhraní ze souboru nastavení nástroje rt417.\n"
               "Návratové kódy: 0 v pořádku, 1 chyba spojení nebo modulu, 2 chybné použití "
               "nebo profil,\n3 config diff našel rozdíly.");

    RawValues raw;
    app.add_option("--link", raw.link, "rozhraní: " + std::string(config::model::kLinkChoiceSyntax))
        ->type_name("LINK");
    app.add_option("--timeout", raw.timeout, "UDP timeout v ms (výchozí 100)")->type_name("MS");
    app.add_option("--address", raw.address, "adresa modulu 0-255")->type_name("N");
    app.add_option("--baud", raw.baud, "komunikační rychlost 600 ... 115200 Bd")->type_name("BD");
    app.add_option("--settings", raw.settings, "rozhraní ze zadaného souboru nastavení")
        ->type_name("FILE");
    app.add_flag("--json", options.json, "jeden dokument JSON místo textu");

    auto* ident = app.add_subcommand("ident", "identifikace modulu, např. RT417SIM v.1.02");
    auto* config = app.add_subcommand("config", "konfigurace modulu (show, save, load, diff, set)");
    config->require_subcommand(1, 1);
    auto* show = config->add_subcommand("show", "přečte celou konfiguraci a vypíše ji jako profil");
    auto* save =
        config->add_subcommand("save", "přečte konfiguraci do souboru profilu (- = výstup)");
    save->add_option("FILE", options.file, "soubor profilu")->required()->type_name("");
    auto* load = config->add_subcommand("load", "zapíše profil do modulu, každý bajt ověří čtením");
    load->add_option("FILE", options.file, "soubor profilu (- = vstup)")->required()->type_name("");
    load->add_flag("--keep-address", options.keepAddress, "adresu modulu nemění");
    load->add_flag("--keep-baud", options.keepBaud, "rychlost modulu nemění");
    auto* diff = config->add_subcommand("diff", "porovná modul s profilem");
    diff->add_option("FILE", options.file, "soubor profilu (- = vstup)")->required()->type_name("");
    diff->add_flag("--keep-address", options.keepAddress, "adresu nesrovnává");
    diff->add_flag("--keep-baud", options.keepBaud, "rychlost nesrovnává");
    auto* set = config->add_subcommand("set", "změní pojmenovaná nastavení");
    set->add_option("NAME=VALUE", options.assignments, "nastavení a nová hodnota")
        ->required()
        ->expected(1, -1)
        ->type_name("");
    auto* inputs = app.add_subcommand("inputs", "stav vstupů DIN0-DIN7");
    auto* outputs = app.add_subcommand("outputs", "nastaví výstupy DOUT0-DOUT7");
    outputs->add_option("BITS", raw.outputs, "bit n = DOUTn, např. 0x81")
        ->required()
        ->type_name("");
    auto* freq = app.add_subcommand("freq", "frekvence, perioda a přepočet");
    freq->add_flag("--watch", options.freq.watch, "opakuje čtení s časovou značkou");
    freq->add_option("--interval", raw.interval, "odstup čtení v ms (výchozí 500)")
        ->type_name("MS");
    freq->add_option("--count", raw.count, "počet čtení")->type_name("N");
    freq->add_flag("--csv", options.freq.csv, "CSV: záhlaví a řádky");
    auto* status = app.add_subcommand("status", "32 bitů status registru");
    status->add_flag("--clear", options.clearStatus, "nejprve status registr vynuluje");
    auto* scan = app.add_subcommand("scan", "hledá moduly: čtení identifikace na každé adrese");
    scan->add_option("--addresses", raw.addresses, "rozsah adres (výchozí 0-255)")
        ->type_name("A-B");
    scan->add_option("--bauds", raw.bauds,
                     "rychlosti oddělené čárkou, nebo all (výchozí rychlost rozhraní)")
        ->type_name("LIST");
    scan->add_option("--timeout", raw.scanTimeout, "UDP timeout v ms")->type_name("MS");
    scan->add_flag("--first", options.scan.first, "skončí u prvního nalezeného modulu");

    for (CLI::App* sub :
         {ident, config, show, save, load, diff, set, inputs, outputs, freq, status, scan}) {
        sub->group("Příkazy");
        if (sub->get_help_ptr() != nullptr) {
            sub->get_help_ptr()->group("Volby");
        }
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "rt417ctl: chybné použití: " << e.what() << " (viz rt417ctl --help)\n";
        return kExitUsage;
    }

    const std::pair<CLI::App*, Command> commands[] = {
        {ident, Command::Ident},     {show, Command::ConfigShow}, {save, Command::ConfigSave},
        {load, Command::ConfigLoad}, {diff, Command::ConfigDiff}, {set, Command::ConfigSet},
        {inputs, Command::Inputs},   {outputs, Command::Outputs}, {freq, Command::Freq},
        {status, Command::Status},   {scan, Command::Scan},
    };
    for (const auto& [subcommand, command] : commands) {
        if (subcommand->parsed()) {
            options.command = command;
        }
    }

    try {
        LinkOptions& link = options.link;
        if (!raw.link.empty()) {
            std::string error;
            if (!config::model::ParseLinkChoice(raw.link, &error)) {
                throw UsageError{"--link: " + error};
            }
            link.link = raw.link;
        }
        if (!raw.timeout.empty()) {
            link.timeout = Number("--timeout", raw.timeout, 0, 65535);
        }
        if (!raw.scanTimeout.empty()) {
            link.timeout = Number("--timeout", raw.scanTimeout, 0, 65535);
        }
        if (!raw.address.empty()) {
            link.address = static_cast<uint8_t>(Number("--address", raw.address, 0, 255));
        }
        if (!raw.baud.empty()) {
            link.baud = config::model::kBaudTable[BaudIndex("--baud", raw.baud)].rate;
        }
        if (!raw.settings.empty()) {
            link.settingsFile = raw.settings;
        }
        if (!raw.outputs.empty()) {
            options.outputs = static_cast<uint8_t>(Number("BITS", raw.outputs, 0, 255));
        }
        if (!raw.interval.empty()) {
            options.freq.intervalMs = Number("--interval", raw.interval, 1, 86400000);
            options.freq.watch = true;
        }
        if (!raw.count.empty()) {
            options.freq.count = Number("--count", raw.count, 1, INT32_MAX);
            options.freq.watch = true;
        }
        if (!raw.addresses.empty()) {
            TakeAddresses(raw.addresses, options.scan);
        }
        if (!raw.bauds.empty()) {
            TakeBauds(raw.bauds, options.scan);
        }
    } catch (const UsageError& e) {
        err << "rt417ctl: " << e.text << '\n';
        return kExitUsage;
    }
    return std::nullopt;
}

} // namespace cli
