#include "cli/CommandLine.h"

#include "cli/OptionValues.h"

#include <CLI/CLI.hpp>

namespace cli {

namespace {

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
    std::string make_option(const CLI::Option* option, bool positional) const override {
        return Line(make_option_name(option, positional) + make_option_opts(option),
                    make_option_desc(option));
    }
    std::string make_subcommand(const CLI::App* command) const override {
        return Line(command->get_display_name(), command->get_description());
    }

private:
    std::string Line(const std::string& name, const std::string& description) const {
        const std::size_t width = get_column_width();
        std::string line = "  " + name;
        const std::size_t used = CharacterCount(line);
        if (!description.empty()) {
            line += used >= width ? "\n" + std::string(width, ' ') : std::string(width - used, ' ');
            for (const char c : description) {
                line += c;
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
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// CLI11's English, in the tool's language, naming what was wrong.
std::string UsageText(const CLI::ParseError& error, const CLI::App* command) {
    const std::string message = error.what();
    const std::string where =
        command->get_parent() == nullptr ? std::string() : " (příkaz " + command->get_name() + ")";
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::string words = NamedPart(message);
        const bool option = !words.empty() && words[0] == '-';
        if (!option && command->get_subcommands({}).size() > 0) {
            return "neznámý příkaz \"" + words + "\"" + where;
        }
        return std::string(option ? "neznámá volba \"" : "nadbytečný argument \"") + words + "\"" +
               where;
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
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
    Translate(app);
    // Options and commands go under Czech headings; CLI11 names a group by its first member.
    app.option_defaults()->group("Volby");
    app.set_help_flag("-h,--help", "vypíše tuto nápovědu (i u příkazu)");
    app.set_version_flag("-V,--version", std::string("rt417ctl ") + RT417_VERSION,
                         "vypíše verzi programu");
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
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return kExitOk;
    } catch (const CLI::CallForVersion& version) {
        out << version.what() << '\n';
        return kExitOk;
    } catch (const CLI::ParseError& e) {
        err << "rt417ctl: " << UsageText(e, Reached(app)) << " (viz rt417ctl --help)\n";
        return kExitUsage;
    } catch (const UsageError& e) {
        err << "rt417ctl: " << e.text << '\n';
        return kExitUsage;
    }

    for (const auto& [command, meaning] : commands) {
        if (command->parsed()) {
            options.command = meaning;
            return std::nullopt;
        }
    }
    const CLI::App* reached = Reached(app);
    err << "rt417ctl: chybí příkaz"
        << (reached == &app ? std::string() : " za \"" + reached->get_name() + "\"") << " ("
        << CommandNames(*reached) << "; viz rt417ctl --help)\n";
    return kExitUsage;
}

} // namespace cli
