// The command line of commission.

#include "cli/OptionValues.h"

namespace cli {

// The lambdas below keep references into options and run later, during the parse, so options must
// outlive the CLI::App.
void AddCommissionCommand(CLI::App& app, Options& options, CommandTable& commands) {
    CommissionOptions& commission = options.commission;
    CLI::App* command = AddCommand(
        app, "commission",
        "nový modul z tovární adresy dostane plánovanou adresu a profil ze složky DIR", options);
    AddValueOption(
        *command, "DIR",
        [&commission](const std::string&, const std::string& text) { commission.folder = text; },
        "složka plánu: profil ADRESA.profile pro každý modul linky", "")
        ->required();
    command->add_flag("--loop", commission.loop,
                      "modul za modulem, dokud každá adresa plánu neodpovídá se svým profilem");
    AddValueOption(
        *command, "--line-baud",
        [&commission](const std::string& option, const std::string& text) {
            // Stays unset without the option, and the rate is then left to the profiles of the
            // plan.
            commission.lineBaudIndex = BaudIndex(option, text);
        },
        "rychlost linky (výchozí: rychlost profilů plánu)", "BD");
    AddValueOption(
        *command, "--factory-address",
        [&commission](const std::string& option, const std::string& text) {
            // The bounds handed to Number are those of a uint8_t, so a value within them is not
            // changed by the cast.
            commission.factoryAddress = static_cast<uint8_t>(Number(option, text, 0, 255));
        },
        "adresa nových modulů (výchozí 1)", "N");
    AddValueOption(
        *command, "--factory-baud",
        [&commission](const std::string& option, const std::string& text) {
            commission.factoryBaudIndex = BaudIndex(option, text);
        },
        "rychlost nových modulů (výchozí 9600)", "BD");
    // Runs once the command has been parsed, so the checks see the options in whatever order they
    // were given. A UsageError thrown here leaves app.parse and ends in ParseCommandLine with the
    // usage status.
    command->callback([&options] {
        if (options.link.baud) {
            throw UsageError{"--baud u příkazu commission neplatí: rychlost linky je "
                             "--line-baud, nových modulů --factory-baud"};
        }
        if (options.json) {
            throw UsageError{"--json u příkazu commission není"};
        }
        // --loop goes through the plan by itself, while --address picks one module of it.
        if (options.commission.loop && options.link.address) {
            throw UsageError{"--loop a --address se vylučují (příkaz commission)"};
        }
    });
    commands.push_back({command, Command::Commission});
}

} // namespace cli
