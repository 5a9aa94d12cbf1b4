// The command line of scan.

#include "cli/OptionValues.h"

#include "config/model/BaudTable.h"

namespace cli {

namespace {

void TakeBauds(const std::string& option, const std::string& text, ScanOptions& scan) {
    // The list replaces whatever the scan held before. Rates keep the order given, and one given
    // twice is entered twice.
    scan.baudIndexes.clear();
    if (text == "all") {
        for (uint8_t index = 0; index < config::model::kBaudIndexCount; ++index) {
            scan.baudIndexes.push_back(index);
        }
        return;
    }
    std::size_t start = 0;
    // The equal sign keeps the empty piece after a trailing comma: "9600," passes an empty text to
    // BaudIndex instead of dropping it.
    while (start <= text.size()) {
        const std::size_t comma = text.find(',', start);
        scan.baudIndexes.push_back(BaudIndex(option, text.substr(start, comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
}

} // namespace

void TakeAddressRange(const std::string& option, const std::string& text, ScanOptions& scan) {
    // The search starts at the second character, so a leading minus is no separator: "-5" goes
    // whole to Number, which refuses it. "10-20" splits at 2 into 10 and 20, and "7" gives 7 for
    // both ends.
    const std::size_t dash = text.find('-', 1);
    scan.firstAddress = static_cast<uint8_t>(Number(option, text.substr(0, dash), 0, 255));
    scan.lastAddress = dash == std::string::npos
                           ? scan.firstAddress
                           : static_cast<uint8_t>(Number(option, text.substr(dash + 1), 0, 255));
    // Equal ends are allowed and mean one address.
    if (scan.lastAddress < scan.firstAddress) {
        throw UsageError{option + ": \"" + text + "\" má začátek za koncem"};
    }
}

void AddScanCommand(CLI::App& app, Options& options, CommandTable& commands) {
    CLI::App* scan =
        AddCommand(app, "scan", "hledá moduly: čtení identifikace na každé adrese", options);
    ScanOptions& values = options.scan;
    AddValueOption(
        *scan, "--addresses",
        [&values](const std::string& option, const std::string& text) {
            TakeAddressRange(option, text, values);
        },
        "rozsah adres (výchozí 0-255)", "A-B");
    AddValueOption(
        *scan, "--bauds",
        [&values](const std::string& option, const std::string& text) {
            TakeBauds(option, text, values);
        },
        "rychlosti oddělené čárkou, nebo all (výchozí rychlost rozhraní)", "LIST");
    scan->add_flag("--first", values.first, "skončí u prvního nalezeného modulu");
    // Pairs the subcommand with its Command, so the parsed one can be found in the table.
    commands.push_back({scan, Command::Scan});
}

} // namespace cli
