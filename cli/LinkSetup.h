#pragma once
// The link rt417ctl talks over: the tool's settings file (or the one named), then the options.

#include "cli/Options.h"
#include "data/ProgramData.h"

#include <string>

namespace cli {

// Fills record with the link, module address, baud rate and UDP time-out to use. False with a
// Czech reason when no link is known: no --link and no settings file that names an interface, or
// a LAN link whose IP address neither the options nor the settings file give (the record's
// factory address is never used).
bool MakeLinkRecord(const LinkOptions& options, TData& record, std::string& error);

} // namespace cli
