// The command line of history.

#include "cli/OptionValues.h"
#include "journal/Time.h"

namespace cli {

void AddHistoryCommand(CLI::App& app, Options& options, CommandTable& commands) {
    CLI::App* history = AddCommand(
        app, "history", "vypíše deník zápisů do modulů (--address N vybere modul)", options);
    AddValueOption(
        *history, "--since",
        [&options](const std::string& option, const std::string& text) {
            // The parsed time goes straight into options.since, which RunHistory copies into its
            // filter. An empty result means the text could not be read as a time, and the
            // UsageError then names the option and quotes what was typed.
            options.since = journal::ParseIsoTime(text);
            if (!options.since) {
                throw UsageError{option + ": hodnota \"" + text +
                                 "\" musí být čas RRRR-MM-DD[THH:MM[:SS]][+HH:MM]"};
            }
        },
        "jen zápisy od tohoto času", "TIME");
    commands.push_back({history, Command::History});
}

} // namespace cli
