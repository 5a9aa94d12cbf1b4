/*
 * Writes what the commands have in common: failure messages, JSON documents, padded text and the
 * final check of the output stream. The functions keep no state of their own; those that report a
 * failure also return the exit status for the caller to pass on.
 */
#include "cli/Output.h"

#include "cli/Options.h"
#include "config/model/BaudTable.h"
#include "config/model/Profile.h"
#include "config/model/SettingJson.h"
#include "data/SaveFailureText.h"

#include <cerrno>

#include <algorithm>

namespace cli {

int ReportFailure(std::ostream& err, const Failure& failure) {
    err << "rt417ctl: " << failure.text;
    // Code 0 marks a failure without a result code, such as a register that reads back
    // differently, so no number is shown.
    if (failure.code != 0) {
        err << " (kód " << failure.code << ")";
    }
    err << '\n';
    return kExitFailed;
}

void PrintJson(std::ostream& out, const nlohmann::json& document, bool oneLine) {
    out << document.dump(oneLine ? -1 : 2, ' ', false, nlohmann::json::error_handler_t::replace)
        << '\n';
}

nlohmann::json SettingJson(const config::model::Setting& setting, uint32_t value) {
    return config::model::SettingValueAsJson(setting, value);
}

int FinishOutput(int status, std::ostream& out, std::ostream& err) {
    // Cleared so that an error left by an earlier call is not reported as the reason for this one.
    errno = 0;
    out.flush();
    if (out.good()) {
        return status;
    }
    // Saved before writing to err, which may change errno. It can still be 0, for example when the
    // stream had failed earlier and flush tried nothing; a general text is used then.
    const int reason = errno;
    err << "rt417ctl: standardní výstup nelze zapsat: "
        << (reason != 0 ? data::FileErrorText(reason) : std::string("zápis selhal")) << '\n';
    // Only a success is turned into a failure: 0 becomes 1, while 3 for found differences stays 3.
    return status == kExitOk ? kExitFailed : status;
}

std::string Printable(std::string text) {
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

} // namespace cli

namespace cli {

std::string Padded(const std::string& text, std::size_t width) {
    std::size_t characters = 0;
    for (const char c : text) {
        // Count every byte that does not continue a UTF-8 sequence.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    // The comparison keeps the unsigned subtraction from wrapping: text already as wide as width
    // is returned whole. "Přepočet" has 10 bytes but 8 characters, so width 10 adds two blanks.
    return text + std::string(width > characters ? width - characters : 0, ' ');
}

} // namespace cli
