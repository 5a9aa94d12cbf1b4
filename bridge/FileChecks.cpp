/*
 * Tries the files a configuration names and stops at the first that fails, leaving an error text
 * that begins with the key or bus concerned.
 */
#include "bridge/FileChecks.h"

#include "bridge/PasswordFile.h"
#include "journal/Place.h"
#include "journal/Writable.h"
#include "platform/FileStatus.h"

#include <cerrno>
#include <cstring>

namespace bridge {

namespace {

// A file the TLS library will read: it must open for reading and be a regular file.
bool Readable(const std::string& key, const std::string& path, std::string& error) {
    bool regular = false;
    if (!platform::OpensForReading(path, regular)) {
        error = key + ": " + path + ": " + std::strerror(errno);
        return false;
    }
    // On POSIX systems a directory can be opened for reading as well, so a successful open is not
    // enough.
    if (!regular) {
        error = key + ": " + path + ": not a regular file";
    }
    return regular;
}

} // namespace

// The password is cleared first and stays empty when no file is configured. It may already be
// filled when a TLS file fails, so use it only after true.
bool OpenConfiguredFiles(const BridgeConfig& config, std::string& password, std::string& error) {
    const BrokerConfig& broker = config.broker;
    password.clear();
    if (!broker.passwordFile.empty() && !ReadPasswordFile(broker.passwordFile, password, error)) {
        error = "broker.password_file: " + error;
        return false;
    }
    if (broker.tls) {
        const struct {
            const char* key;
            const std::string& path;
        } files[] = {{"broker.tls.ca_file", broker.tls->caFile},
                     {"broker.tls.cert_file", broker.tls->certFile},
                     {"broker.tls.key_file", broker.tls->keyFile}};
        for (const auto& file : files) {
            // An empty path counts as not configured and is passed over.
            if (!file.path.empty() && !Readable(file.key, file.path, error)) {
                return false;
            }
        }
    }
    return true;
}

bool CheckJournals(const BridgeConfig& config, std::string& error) {
    for (const BusConfig& bus : config.buses) {
        const std::string path = bus.journal.empty()
                                     ? journal::ServiceJournalPath(journal::ProcessEnvironment())
                                     : bus.journal;
        std::string reason;
        // A bus with its own journal always has a path here; an empty one can only come from
        // ServiceJournalPath, and that bus then passes without a check.
        if (!path.empty() && !journal::CanAppend(path, reason)) {
            error = "bus " + bus.name + ": journal: " + reason;
            return false;
        }
    }
    return true;
}

} // namespace bridge
