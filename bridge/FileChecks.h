#pragma once
// Every file the service opens at start, opened the way it will be (so --check and a start
// refuse the same configurations), each refusal naming its configuration key.

#include "bridge/Config.h"

#include <string>

namespace bridge {

// Opens the password file (its first line goes to password) and the TLS files. False with
// "broker.tls.cert_file: /path: No such file or directory" and the like.
bool OpenConfiguredFiles(const BridgeConfig& config, std::string& password, std::string& error);

} // namespace bridge
