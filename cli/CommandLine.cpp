/*
 * Turns argv into Options through CLI11 and turns the end of the parse into either a chosen
 * command or an exit status. ParseCommandLine first sets what the commands inherit, then lets one
 * Add function per command group declare its commands and enter them in a table, and after the
 * parse looks up there which command was given. Errors of CLI11 pass through UsageText, which
 * rewrites them in Czech and looks for a near name among those the reached command knows. Errors
 * thrown as UsageError by the command callbacks are printed as they are. Help text is laid out by
 * CzechFormatter.
 */
#include "cli/CommandLine.h"

#include "cli/OptionValues.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

namespace cli {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, whose top two bits are 10. "Použití" has
// 9 bytes, two of them continuation bytes, and gives 7.
std::size_t CharacterCount(const std::string& text) {
    std::size_t characters = 0;
    for (const char c : text) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters;
}

// CLI11's columns count bytes; ours count characters, so that Czech letters line up.
class CzechFormatter : public CLI::Formatter {
public:
    // The name and its value text are joined before the layout, so both count towards the width of
    // the left column.
    std::string make_option(const CLI::Option* option, bool positional) const override {
        return Line(make_option_name(option, positional) + make_option_opts(option),
                    make_option_desc(option));
    }
    std::string make_subcommand(const CLI::App* command) const override {
        return Line(command->get_display_name(), command->get_description());
    }

private:
    // Lays out one help row: an indent of two spaces, the name, then the description starting at
    // the column width.
    std::string Line(const std::string& name, const std::string& description) const {
        const std::size_t width = get_column_width();
        std::string line = "  " + name;
        const std::size_t used = CharacterCount(line);
        if (!description.empty()) {
            // A name that reaches the column pushes its description to a new line, so the
            // subtraction below cannot go under zero. With a width of 34, a name of 32 characters
            // plus the indent gives 34 and already wraps; one of 31 gets a single space.
            line += used >= width ? "\n" + std::string(width, ' ') : std::string(width - used, ' ');
            for (const char c : description) {
                line += c;
                // A description with line breaks of its own keeps its later lines in the right
                // column too.
                if (c == '\n') {
                    line += std::string(width, ' ');
                }
            }
        }
        return line + "\n";
    }
};

void Translate(CLI::App& app) {
    auto formatter = std::make_shared<CzechFormatter>();
    formatter->label("Usage", "Použití");
    formatter->label("OPTIONS", "VOLBY");
    formatter->label("Options", "Volby");
    formatter->label("SUBCOMMAND", "PŘÍKAZ");
    formatter->label("SUBCOMMANDS", "PŘÍKAZY");
    formatter->label("Subcommands", "Příkazy");
    formatter->label("Positionals", "Argumenty");
    formatter->label("REQUIRED", "POVINNÉ");
    formatter->column_width(34);
    app.formatter(formatter);
}

// The text after the last ": " of one of CLI11's messages: the words it names.
std::string NamedPart(const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    // Two characters are skipped, the colon and the space. A message without that separator is
    // given back whole.
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Edits that turn one text into the other (Levenshtein).
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // One row of the distance table is enough: row[j] is the distance between the part of a
    // handled so far and the first j bytes of b. It compares bytes, so an accented letter can cost
    // two edits.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, because it is the diagonal
            // neighbour of the next column.
            const std::size_t above = row[j];
            // The three candidates are a deletion, an insertion, and a replacement that costs
            // nothing when the bytes are equal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The name nearest a mistyped one, when it is near enough to be what was meant.
std::string Suggestion(const std::string& typed, const std::vector<std::string>& names) {
    std::string best;
    // One more than the largest distance accepted. A word of 8 bytes allows 2 edits, as 8 / 3 is
    // 2; a word of 12 bytes allows 4.
    std::size_t bestDistance = std::max<std::size_t>(2, typed.size() / 3) + 1;
    for (const std::string& name : names) {
        const std::size_t distance = EditDistance(typed, name);
        // The strict comparison keeps the earlier of two equally near names. With none near enough
        // the result stays empty, which WithSuggestion takes as no suggestion.
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

// The options a command takes, its parents' included (they fall through).
std::vector<std::string> OptionNames(const CLI::App* command) {
    std::vector<std::string> names;
    for (; command != nullptr; command = command->get_parent()) {
        for (const CLI::Option* option : command->get_options()) {
            for (const std::string& name : option->get_lnames()) {
                // CLI11 gives the names without their dashes. They are put back so that the
                // distance is taken against the word as it was typed.
                names.push_back("--" + name);
            }
            for (const std::string& name : option->get_snames()) {
                names.push_back("-" + name);
            }
        }
    }
    return names;
}

std::vector<std::string> SubcommandNames(const CLI::App* command) {
    std::vector<std::string> names;
    // The empty filter asks for the declared subcommands. Without an argument, get_subcommands
    // gives those that were parsed, which is what Reached needs.
    for (const CLI::App* sub : command->get_subcommands({})) {
        names.push_back(sub->get_name());
    }
    return names;
}

std::string WithSuggestion(std::string text, const std::string& suggestion) {
    return suggestion.empty() ? text : text + " (možná " + suggestion + ")";
}

// CLI11's English, in the tool's language, naming what was wrong.
// Whether word was given before the command's name: an option of the program, then, not one
// of the command.
bool GivenBefore(const std::vector<std::string>& args, const std::string& word,
                 const CLI::App* command) {
    // A name that is not found gives the end of args, so a word that is present then counts as
    // standing before it.
    const auto at = std::find(args.begin(), args.end(), word);
    const auto name = std::find(args.begin(), args.end(), command->get_name());
    return at < name;
}

// Chooses the wording by the dynamic type of the error. Kinds not handled here keep CLI11's own
// message.
std::string UsageText(const CLI::ParseError& error, const CLI::App& app, const CLI::App* command,
                      const std::vector<std::string>& args) {
    const std::string message = error.what();
    const std::string where =
        command->get_parent() == nullptr ? std::string() : " (příkaz " + command->get_name() + ")";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        // The words left over in the order given (CLI11's message lists them backwards): an
        // unknown option among them is what went wrong, its value is only left over after it.
        const std::vector<std::string> left = app.remaining(true);
        // A lone "-" does not count as an option, because the config commands take it as a file
        // name for standard input or output.
        const auto option = std::find_if(left.begin(), left.end(), [](const std::string& word) {
            return word.size() > 1 && word[0] == '-';
        });
        if (option != left.end()) {
            // The value is cut off so that the names alone are compared: "--timeuot=500" is looked
            // up as "--timeuot". GivenBefore gets the uncut word, since args holds it that way.
            const std::string name = option->substr(0, option->find('='));
            return WithSuggestion("neznámá volba \"" + name + "\"" +
                                      (GivenBefore(args, *option, command) ? "" : where),
                                  Suggestion(name, OptionNames(command)));
        }
        const std::string word = left.empty() ? NamedPart(message) : left.front();
        // Where further commands are possible, a leftover word is taken for a mistyped one;
        // elsewhere it is an argument too many.
        if (command->get_subcommands({}).size() > 0) {
            return WithSuggestion("neznámý příkaz \"" + word + "\"" + where,
                                  Suggestion(word, SubcommandNames(command)));
        }
        return "nadbytečný argument \"" + word + "\"" + where;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        // The part before " is required" names what is missing: "DIR is required" becomes "chybí
        // DIR". If the phrase is not there, substr takes the whole message.
        const std::size_t is = message.find(" is required");
        return "chybí " + message.substr(0, is) + where;
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
        return "volbě " + message.substr(0, message.find(':')) + " chybí hodnota nebo jich má " +
               "příliš mnoho" + where;
    }
    return message;
}

// The deepest command the parse reached.
const CLI::App* Reached(const CLI::App& app) {
    // The loop returns in its first pass: it steps into the first parsed subcommand and repeats
    // there, until a level has none parsed.
    for (const CLI::App* command : app.get_subcommands()) {
        return Reached(*command);
    }
    return &app;
}

std::string CommandNames(const CLI::App& app) {
    std::string names;
    for (const CLI::App* command : app.get_subcommands({})) {
        names += (names.empty() ? "" : ", ") + command->get_name();
    }
    return names;
}

} // namespace

std::optional<int> ParseCommandLine(int argc, const char* const* argv, Options& options,
                                    std::ostream& out, std::ostream& err) {
    CLI::App app{"Konfigurace a sledování modulu RT-417 z příkazové řádky.", "rt417ctl"};
    // The same command line on every system: on Windows "/data/a.profile" is a file too, never
    // an option, as CLI11 would take it there. The commands inherit it.
    app.allow_windows_style_options(false);
    // The formatter, the option group and the fallthrough setting must be in place before the Add
    // functions run, because a CLI11 subcommand copies them from its parent when it is created.
    Translate(app);
    // Options and commands go under Czech headings; CLI11 names a group by its first member.
    app.option_defaults()->group("Volby");
    app.set_help_flag("-h,--help", "vypíše tuto nápovědu (i u příkazu)");
    app.set_version_flag("-V,--version", std::string("rt417ctl ") + RT417_VERSION,
                         "vypíše verzi programu");
    // Options of the program may then also stand after the name of a command, which is why
    // OptionNames collects those of the parents.
    app.fallthrough();
    app.footer("Bez voleb rozhraní platí rozhraní ze souboru nastavení nástroje rt417.\n"
               "Návratové kódy: 0 v pořádku, 1 chyba spojení nebo modulu, 2 chybné použití "
               "nebo profil,\n3 config diff našel rozdíly, 130 přerušeno signálem.");
    AddLinkOptions(app, options);

    CommandTable commands;
    AddLiveCommands(app, options, commands);
    AddConfigCommands(app, options, commands);
    AddRegisterCommands(app, options, commands);
    AddScanCommand(app, options, commands);
    AddHistoryCommand(app, options, commands);
    AddCommissionCommand(app, options, commands);

    try {
        // The callbacks of options and commands run inside parse, so a UsageError they throw
        // arrives at the handlers below as well.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // In CLI11 the requests for help and version are ParseErrors too, so their handlers must
        // stay ahead of the general one or they would end as wrong usage.
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        // The program's name is left out of the words passed on. With argc at 0 there is none to
        // skip, and the range stays empty.
        err << "rt417ctl: "
            << UsageText(e, app, Reached(app),
                         std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))
            << " (viz rt417ctl --help)\n";
        return kExitUsage;
    } catch (const UsageError& e) {
        err << "rt417ctl: " << e.text << '\n';
        return kExitUsage;
    }

    // The callbacks have already checked their commands here; this step finds which one was parsed
    // and stores its meaning for RunCommand.
    for (const auto& [command, meaning] : commands) {
        if (command->parsed()) {
            options.command = meaning;
            return std::nullopt;
        }
    }
    // Reached by a line without a command, or with a group alone: "rt417ctl config" parses, but
    // config is not in the table, so the message names it and lists its subcommands.
    const CLI::App* reached = Reached(app);
    err << "rt417ctl: chybí příkaz"
        << (reached == &app ? std::string() : " za \"" + reached->get_name() + "\"") << " ("
        << CommandNames(*reached) << "; viz rt417ctl --help)\n";
    return kExitUsage;
}

} // namespace cli
