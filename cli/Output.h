#pragma once
// What every command prints in common: failures on standard error, JSON documents, setting
// values.

#include "cli/Session.h"
#include "config/model/Settings.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>

namespace cli {

// "rt417ctl: <text> (kód <code>)" on err; gives kExitFailed.
int ReportFailure(std::ostream& err, const Failure& failure);

// One JSON document and a new line, on one line when oneLine (JSON Lines: one document per
// reading of a watch). Bytes that are no UTF-8 are replaced, never refused.
void PrintJson(std::ostream& out, const nlohmann::json& document, bool oneLine = false);

// A setting's value in JSON: the rate in Bd for baud, the word for frequency_range and the
// output functions, a number otherwise.
nlohmann::json SettingJson(const config::model::Setting& setting, uint32_t value);

// The exit status once standard output is flushed: a write that failed (a full disk, a closed
// pipe, /dev/full) is reported on err with its reason and ends with kExitFailed, so a script never
// takes a lost output for a success.
int FinishOutput(int status, std::ostream& out, std::ostream& err);

// Text for a person: NUL bytes of an identification become blanks.
std::string Printable(std::string text);

// text followed by blanks up to width characters (not bytes: "Přepočet" is 8 wide).
std::string Padded(const std::string& text, std::size_t width);

} // namespace cli
