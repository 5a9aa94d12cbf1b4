/*
 * Turns a journal entry into the JSON object of one line and back. ToJson and FromJson share the
 * key names, and the result word goes through one table in both directions, so both sides must
 * change together. FromJson insists on time, program, a known result and a module address; other
 * keys may be missing and leave their field empty. NewWriteId gives the id by which a write's
 * entries belong together.
 */
#include "journal/Entry.h"

#include "platform/Process.h"

#include <array>
#include <chrono>
#include <utility>

namespace journal {

namespace {

// Read in both directions, so the words must stay distinct. An outcome without a row would be
// written as "failed" and read back as Outcome::Failed.
constexpr std::array<std::pair<Outcome, const char*>, 3> kWords = {
    {{Outcome::Ok, "ok"}, {Outcome::Failed, "failed"}, {Outcome::Interrupted, "interrupted"}}};

// The string at key, or false when it is missing or not a string.
bool TakeString(const nlohmann::json& document, const char* key, std::string& value) {
    // On false, value keeps what it held, which lets FromJson ignore the result for keys that may
    // be missing.
    const auto found = document.find(key);
    if (found == document.end() || !found->is_string()) {
        return false;
    }
    value = found->get<std::string>();
    return true;
}

} // namespace

const char* OutcomeWord(Outcome outcome) {
    for (const auto& [value, word] : kWords) {
        if (value == outcome) {
            return word;
        }
    }
    return "failed";
}

std::optional<Outcome> OutcomeOf(const std::string& word) {
    for (const auto& [value, text] : kWords) {
        if (word == text) {
            return value;
        }
    }
    return std::nullopt;
}

// Goes by the operation alone and ignores the outcome; an empty or unfamiliar operation counts as
// confirmed.
bool ConfirmedByReading(const Entry& entry) {
    return entry.operation != kOperationOutputs && entry.operation != kOperationStatusClear;
}

nlohmann::json ToJson(const Entry& entry) {
    // Starts as an empty object, so an entry without changes gets {} and not null.
    nlohmann::json settings = nlohmann::json::object();
    for (const Change& change : entry.changes) {
        // Keyed by name: of two changes with the same name the last one stays. The object sorts
        // its keys, so changes named "b", "a" read back as "a", "b".
        settings[change.name] = {{"before", change.before}, {"after", change.after}};
    }
    nlohmann::json document = {{"time", entry.time},
                               {"id", entry.id},
                               {"program", entry.program},
                               {"operation", entry.operation},
                               {"link", entry.link},
                               {"address", entry.address},
                               {"ident", entry.ident},
                               {"settings", settings},
                               {"result", OutcomeWord(entry.outcome)}};
    // Left out when empty; FromJson then leaves the list empty, so the entry reads back alike.
    if (!entry.notWritten.empty()) {
        document["not_written"] = entry.notWritten;
    }
    if (!entry.detail.empty()) {
        document["detail"] = entry.detail;
    }
    return document;
}

std::optional<Entry> FromJson(const nlohmann::json& document, std::string& reason) {
    Entry entry;
    std::string result;
    if (!document.is_object() || !TakeString(document, "time", entry.time) ||
        !TakeString(document, "program", entry.program) ||
        !TakeString(document, "result", result)) {
        reason = "no time, program or result";
        return std::nullopt;
    }
    const std::optional<Outcome> outcome = OutcomeOf(result);
    if (!outcome) {
        reason = "unknown result \"" + result + "\"";
        return std::nullopt;
    }
    entry.outcome = *outcome;
    TakeString(document, "id", entry.id);
    TakeString(document, "operation", entry.operation);
    TakeString(document, "link", entry.link);
    TakeString(document, "ident", entry.ident);
    TakeString(document, "detail", entry.detail);
    // Must be a JSON integer: 3 passes, while 3.0 and "3" are refused.
    const auto address = document.find("address");
    // A module address is one byte; a wider number would wrap onto another module's.
    if (address == document.end() || !address->is_number_integer() || address->get<int64_t>() < 0 ||
        address->get<int64_t>() > 255) {
        reason = "no module address";
        return std::nullopt;
    }
    entry.address = static_cast<int>(address->get<int64_t>());
    const auto settings = document.find("settings");
    if (settings != document.end() && settings->is_object()) {
        for (const auto& [name, values] : settings->items()) {
            // A setting that is not an object is passed over, and the rest of the entry is still
            // read.
            if (!values.is_object()) {
                continue;
            }
            // A missing side becomes null, the same as a value that was not read.
            entry.changes.push_back({name, values.value("before", nlohmann::json()),
                                     values.value("after", nlohmann::json())});
        }
    }
    const auto notWritten = document.find("not_written");
    if (notWritten != document.end() && notWritten->is_array()) {
        for (const nlohmann::json& name : *notWritten) {
            if (name.is_string()) {
                entry.notWritten.push_back(name.get<std::string>());
            }
        }
    }
    return entry;
}

std::string NewWriteId() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Process 412 gives "412-" and the nanosecond count; the process id keeps apart programs that
    // read the same time.
    return std::to_string(platform::ProcessId()) + "-" +
           std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

} // namespace journal
