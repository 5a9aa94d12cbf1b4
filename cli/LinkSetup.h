#pragma once
// The link rt417ctl talks over: the tool's settings file (or the one named), then the options.

#include "cli/Options.h"
#include "data/ProgramData.h"

#include <string>

namespace cli {

// Fills record with the link, module address, baud rate and UDP time-out to use: those of the
// settings file (--settings, else the tool's own when it names an interface), each overridden
// by its option. Without any settings file the module address is the module's factory address
// (1). False with a Czech reason when no link is known: no --link and no settings file that
// names an interface, or a LAN link whose IP address neither the options nor the settings file
// give (the record's factory address is never used).
bool MakeLinkRecord(const LinkOptions& options, data::TData& record, std::string& error);

} // namespace cli
