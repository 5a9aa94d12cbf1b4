#pragma once
// Every file the service opens at start, opened the way it will be (so --check and a start
// refuse the same configurations), each refusal naming its configuration key.

#include "bridge/Config.h"

#include <string>

namespace bridge {

// Opens the password file (its first line goes to password) and the TLS files. False with
// "broker.tls.cert_file: /path: No such file or directory" and the like.
bool OpenConfiguredFiles(const BridgeConfig& config, std::string& password, std::string& error);

// Whether every bus's journal (its "journal", else the service's state directory) can be
// appended to. False with "bus line1: journal: /var/x: is a folder, not a file" and the like.
bool CheckJournals(const BridgeConfig& config, std::string& error);

} // namespace bridge
