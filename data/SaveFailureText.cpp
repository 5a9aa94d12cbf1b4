/*
 * Turns errno values and unsaved entries into Czech text for the user, keeping no state between
 * calls. The write side returns whole sentences that can follow one another, while the read side
 * returns lower-case clauses without a full stop, fit for the end of a longer message. Both
 * switches end in a default, so an unlisted code still gets a text with its number.
 */
#include "data/SaveFailureText.h"

#include <cerrno>
#include <cstring>

namespace data {

std::string FileErrorText(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "Soubor je chráněn proti zápisu, nebo do jeho složky nemáte právo zapisovat.";
    case EROFS:
        return "Souborový systém je připojen jen pro čtení.";
    case ENOSPC:
#ifdef EDQUOT // no disk quotas on Windows
    case EDQUOT:
#endif
        return "Na disku není dost místa.";
    case EFBIG:
        return "Soubor by překročil povolenou velikost.";
    case EISDIR:
        return "Na místě souboru je složka.";
    // EINVAL stands for one cause here, a path that is not a regular file; passing it on for
    // another cause would show the wrong sentence.
    case EINVAL:
        return "Na místě souboru není obyčejný soubor.";
    case ELOOP:
        return "Cesta k souboru vede přes smyčku symbolických odkazů.";
    // A write may create the file, so ENOENT is blamed on its folder; FileReadErrorText blames the
    // file itself.
    case ENOENT:
        return "Složka souboru neexistuje.";
    case ENOTDIR:
        return "Část cesty k souboru není složka.";
    case ENAMETOOLONG:
        return "Cesta k souboru je příliš dlouhá.";
    case EIO:
        return "Chyba vstupu nebo výstupu při práci s diskem.";
    default:
        // The system's own wording, for failures too rare to have a sentence of their own.
        return "Systémová chyba " + std::to_string(error) + " (" + std::strerror(error) + ").";
    }
}

std::string FileReadErrorText(int error) {
    switch (error) {
    case ENOENT:
        return "soubor neexistuje";
    case EACCES:
    case EPERM:
        return "chybí právo soubor číst";
    case EISDIR:
        return "je to složka, ne soubor";
    case EINVAL:
        return "není to obyčejný soubor";
    case ENOTDIR:
        return "část cesty není složka";
    case ELOOP:
        return "cesta vede přes smyčku symbolických odkazů";
    case ENAMETOOLONG:
        return "cesta je příliš dlouhá";
    case EIO:
        return "chyba vstupu nebo výstupu při čtení disku";
    default:
        return "systémová chyba " + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

std::string SkippedEntryText(std::string_view section, std::string_view key) {
    // The views need an explicit copy, as + does not join a std::string and a string_view in
    // C++17.
    return "Položka „" + std::string(key) + "“ v části „" + std::string(section) +
           "“ obsahuje zalomení řádku, které soubor neudrží; nebyla uložena, ostatní ano.";
}

std::string NoSettingsPlaceText() {
    return "Pro soubor nastavení není známo žádné bezpečné místo (složka programu ani domovská "
           "složka).";
}

} // namespace data
