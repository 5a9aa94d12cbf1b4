#pragma once
// One write to a module as the journal keeps it.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace journal {

enum class Outcome {
    Ok,          // written and every byte read back as written
    Failed,      // the link or the module failed, or a read-back differed
    Interrupted, // in hand: written before the write starts, superseded by the final entry
};

const char* OutcomeWord(Outcome outcome);
std::optional<Outcome> OutcomeOf(const std::string& word);

// A setting by its profile name, with its value before and after in the profile's JSON form
// (null where it was not read).
struct Change {
    std::string name;
    nlohmann::json before;
    nlohmann::json after;
};

struct Entry {
    std::string time;      // ISO 8601 with the local offset
    std::string id;        // the same for the "interrupted" entry and the final one of a write
    std::string program;   // rt417, rt417ctl, rt417-bridge
    std::string operation; // e.g. "config load", "config set", "register write", "outputs"
    std::string link;
    int address = 0;
    std::string ident;
    std::vector<Change> changes;
    // A final entry that is not ok: the settings planned that did not reach the module, by name
    // ("not_written"); changes then holds only those that did.
    std::vector<std::string> notWritten;
    Outcome outcome = Outcome::Interrupted;
    std::string detail; // the failure, empty otherwise
};

// The operations whose write goes out without a read-back: the module's outputs and status
// register change as it runs, so no reading could confirm them.
inline constexpr const char* kOperationOutputs = "outputs";
inline constexpr const char* kOperationStatusClear = "status clear";

// Whether the entry's write had every byte read back as written when it succeeded.
bool ConfirmedByReading(const Entry& entry);

nlohmann::json ToJson(const Entry& entry);
// The entry of one journal line; nullopt with the reason for a line that is no entry.
std::optional<Entry> FromJson(const nlohmann::json& document, std::string& reason);

// An id no other write of this machine shares: the process and the time in nanoseconds.
std::string NewWriteId();

} // namespace journal
