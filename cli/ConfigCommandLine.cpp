// The command line of config show, save, load, diff and set.

#include "cli/OptionValues.h"

namespace cli {

namespace {

// Declares the required FILE of save and load. diff declares its own, because there it is not
// required.
void AddFile(CLI::App& command, Options& options, const std::string& description) {
    AddValueOption(
        command, "FILE",
        [&options](const std::string&, const std::string& text) { options.file = text; },
        description, "")
        ->required();
}

} // namespace

// config itself gets no entry in the table of commands. Given alone it therefore ends in
// ParseCommandLine's message about a missing command, which lists the five subcommands.
void AddConfigCommands(CLI::App& app, Options& options, CommandTable& commands) {
    CLI::App* config =
        AddCommand(app, "config", "konfigurace modulu (show, save, load, diff, set)", options);
    CLI::App* show =
        AddCommand(*config, "show", "přečte celou konfiguraci a vypíše ji jako profil", options);
    CLI::App* save =
        AddCommand(*config, "save", "přečte konfiguraci do souboru profilu (- = výstup)", options);
    AddFile(*save, options, "soubor profilu");

    CLI::App* load =
        AddCommand(*config, "load", "zapíše profil do modulu, každý bajt ověří čtením", options);
    AddFile(*load, options, "soubor profilu (- = vstup)");
    load->add_flag("--keep-address", options.keepAddress, "adresu modulu nemění");
    // The safer default, as the tool's window has it: a rate the line is not set to would leave
    // the module unreachable after its next start.
    load->add_flag("--keep-baud", options.keepBaud, "rychlost modulu nemění (výchozí)");
    load->add_flag("--change-baud", options.changeBaud,
                   "zapíše i rychlost z profilu (platí od příštího zapnutí)");
    // The flags are compared after the whole command is parsed, so their order on the line does
    // not matter.
    load->callback([&options] {
        if (options.keepBaud && options.changeBaud) {
            throw UsageError{"--keep-baud a --change-baud se vylučují"};
        }
        // From here on keepBaud alone decides: without a flag it becomes true, with --change-baud
        // false. IsKept and the finishing command read only this field.
        options.keepBaud = !options.changeBaud;
    });

    CLI::App* diff = AddCommand(*config, "diff", "porovná modul s profilem", options);
    // Not marked required, since RunConfig compares a whole folder without a FILE when diffFolder
    // is set. AddFleetDiffOption gets the option to relate the two.
    CLI::Option* diffFile = AddValueOption(
        *diff, "FILE",
        [&options](const std::string&, const std::string& text) { options.file = text; },
        "soubor profilu (- = vstup)", "");
    diffFile->type_name("");
    AddFleetDiffOption(*diff, options, diffFile);
    diff->add_flag("--keep-address", options.keepAddress, "adresu nesrovnává");
    // Unlike load, diff has no callback that turns this on, so without the flag the rate is
    // compared.
    diff->add_flag("--keep-baud", options.keepBaud, "rychlost nesrovnává");

    CLI::App* set = AddCommand(*config, "set", "změní pojmenovaná nastavení", options);
    // Takes one or more words. They are stored as typed and split into name and value later by
    // ParseAssignments, before the link is opened.
    set->add_option("NAME=VALUE", options.assignments, "nastavení a nová hodnota")
        ->required()
        ->expected(1, -1)
        ->type_name("");

    commands.insert(commands.end(), {{show, Command::ConfigShow},
                                     {save, Command::ConfigSave},
                                     {load, Command::ConfigLoad},
                                     {diff, Command::ConfigDiff},
                                     {set, Command::ConfigSet}});
}

} // namespace cli
