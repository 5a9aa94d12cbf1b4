#include "journal/Place.h"

#include <cstdlib>

namespace journal {

namespace {

constexpr const char* kFileName = "journal.jsonl";

// A set, non-empty value: an empty variable counts as unset, as XDG asks.
std::optional<std::string> Given(const Environment& environment, const char* name) {
    std::optional<std::string> value = environment(name);
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

Environment ProcessEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value == nullptr ? std::nullopt : std::optional<std::string>(value);
    };
}

std::string UserJournalPath(const Environment& environment) {
    if (const auto given = Given(environment, "RT417_JOURNAL")) {
        return *given;
    }
    // XDG asks for an absolute path; a relative one is ignored.
    if (const auto state = Given(environment, "XDG_STATE_HOME"); state && (*state)[0] == '/') {
        return *state + "/rt417/" + kFileName;
    }
    if (const auto home = Given(environment, "HOME")) {
        return *home + "/.local/state/rt417/" + kFileName;
    }
    return {};
}

std::string ServiceJournalPath(const Environment& environment) {
    const std::optional<std::string> directories = Given(environment, "STATE_DIRECTORY");
    if (!directories) {
        return {};
    }
    return directories->substr(0, directories->find(':')) + "/" + kFileName;
}

} // namespace journal
