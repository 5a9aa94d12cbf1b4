// The command line of ident, inputs, outputs, freq and status.

#include "cli/OptionValues.h"

namespace cli {

// Each subcommand's handle is paired with its Command in the table. Watch options go only to
// inputs, freq and status, whose run functions repeat a reading; ident and outputs act once.
void AddLiveCommands(CLI::App& app, Options& options, CommandTable& commands) {
    CLI::App* ident =
        AddCommand(app, "ident", "identifikace modulu, např. RT417SIM v.1.02", options);

    CLI::App* inputs = AddCommand(app, "inputs", "stav vstupů DIN0-DIN7", options);
    AddWatchOptions(*inputs, options.watch);

    CLI::App* outputs = AddCommand(app, "outputs", "nastaví výstupy DOUT0-DOUT7", options);
    AddValueOption(
        *outputs, "BITS",
        [&options](const std::string& option, const std::string& text) {
            // The bounds match the eight outputs and the range of uint8_t, so a value within them
            // survives the cast. 0x81 sets bits 7 and 0, which are DOUT7 and DOUT0.
            options.outputs = static_cast<uint8_t>(Number(option, text, 0, 255));
        },
        "bit n = DOUTn, např. 0x81", "")
        ->required();

    CLI::App* freq = AddCommand(app, "freq", "frekvence, perioda a přepočet", options);
    AddWatchOptions(*freq, options.watch);

    CLI::App* status = AddCommand(app, "status", "32 bitů status registru", options);
    // RunStatus clears once, before its first reading, so a watch does not clear again between
    // readings.
    status->add_flag("--clear", options.clearStatus, "nejprve status registr vynuluje");
    AddWatchOptions(*status, options.watch);

    commands.insert(commands.end(), {{ident, Command::Ident},
                                     {inputs, Command::Inputs},
                                     {outputs, Command::Outputs},
                                     {freq, Command::Freq},
                                     {status, Command::Status}});
}

void AddRegisterCommands(CLI::App& app, Options& options, CommandTable& commands) {
    CLI::App* reg = AddCommand(app, "register", "čtení a zápis registrů (servis)", options);
    CLI::App* read = AddCommand(*reg, "read", "přečte registry REG až REG+COUNT-1", options);
    // Shared by read and write, which both leave their REG in firstRegister.
    const auto registerNumber = [&options](const std::string& option, const std::string& text) {
        options.firstRegister = static_cast<uint8_t>(Number(option, text, 0, 63));
    };
    AddValueOption(*read, "REG", registerNumber, "číslo registru 0-63", "")->required();
    // Positionals are filled in the order they are added, so COUNT must follow REG. It is not
    // required, and registerCount then keeps its initial value.
    AddValueOption(
        *read, "COUNT",
        [&options](const std::string& option, const std::string& text) {
            options.registerCount = Number(option, text, 1, 64);
        },
        "počet registrů (výchozí 1)", "");
    // The sum can be checked only once both values are parsed, which is why this sits in the
    // subcommand's callback and not in an option's. REG 60 with COUNT 4 gives 64 and passes,
    // ending at register 63; COUNT 5 gives 65 and is refused as 60-64.
    read->callback([&options] {
        if (options.firstRegister + options.registerCount > 64) {
            throw UsageError{"COUNT: registry " + std::to_string(options.firstRegister) + "-" +
                             std::to_string(options.firstRegister + options.registerCount - 1) +
                             " přesahují registr 63"};
        }
    });

    CLI::App* write = AddCommand(*reg, "write", "zapíše jeden registr a ověří ho čtením", options);
    AddValueOption(*write, "REG", registerNumber, "číslo registru 0-63", "")->required();
    AddValueOption(
        *write, "VALUE",
        [&options](const std::string& option, const std::string& text) {
            options.registerValue = static_cast<uint8_t>(Number(option, text, 0, 255));
        },
        "hodnota 0-255", "")
        ->required();

    // Only read and write enter the table; their parent, register, has no Command of its own here.
    commands.insert(commands.end(),
                    {{read, Command::RegisterRead}, {write, Command::RegisterWrite}});
}

} // namespace cli
