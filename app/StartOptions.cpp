/*
 * Scans the arguments in order and answers the first help or version option, so "-V -h" prints the
 * version alone. The returned value becomes the exit status, and an empty one lets the start go
 * on.
 */
#include "app/StartOptions.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace app {

namespace {

constexpr const char* kHelp =
    "Použití: rt417 [VOLBY]\n"
    "Konfigurace a sledování modulu RT-417 v okně: připojení, nastavení adresy, vstupů a "
    "výstupů\na frekvenčního vstupu, okamžité hodnoty a status registr.\n"
    "\n"
    "Volby:\n"
    "  -h, --help      vypíše tuto nápovědu\n"
    "  -V, --version   vypíše verzi programu\n"
    "\n"
    "Ostatní volby přebírá knihovna Qt (např. -platform, -style). Připojení a nastavení\n"
    "se ukládají do souboru W_rt417.ini. Z příkazové řádky slouží rt417ctl.\n";

} // namespace

std::optional<int> AnswerStartOptions(int argc, const char* const* argv, std::ostream& out,
                                      std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Ends the search: "rt417 -- --help" starts the program.
        if (arg == "--") {
            break;
        }
        const bool help = arg == "-h" || arg == "--help";
        if (!help && arg != "-V" && arg != "--version") {
            continue;
        }
        // Stream output need not set errno on failure; an old value would be reported as the
        // reason.
        errno = 0;
        // Flushed here so that a failed write shows in the check below, while the status can still
        // become 1.
        out << (help ? kHelp : "rt417 " RT417_VERSION "\n") << std::flush;
        if (!out.good()) {
            err << "rt417: standardní výstup nelze zapsat"
                << (errno != 0 ? std::string(" (") + std::strerror(errno) + ")" : std::string())
                << '\n';
            return 1;
        }
        return 0;
    }
    return std::nullopt;
}

} // namespace app
