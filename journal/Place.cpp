/*
 * Chooses the journal's path, for a user's programs and for a service. Variables are read through
 * the Environment passed in, so a caller can supply its own; an empty result means that no place
 * could be named.
 */
#include "journal/Place.h"

#include "platform/Process.h"
#include "platform/UserFolders.h"

#include <cstdlib>
#include <filesystem>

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
        return platform::EnvironmentValue(name);
    };
}

std::string UserJournalPath(const Environment& environment) {
    // Taken as the path of the file itself, with no folder or file name added.
    if (const auto given = Given(environment, "RT417_JOURNAL")) {
        return *given;
    }
    const platform::BaseFolderRule rule = platform::StateFolderRule();
    const std::string state = platform::BaseDirectory(
        Given(environment, rule.variable).value_or(""),
        {Given(environment, platform::HomeVariable()).value_or("")}, rule.belowHome);
    // An empty state folder must not be joined, or the journal would land in a path relative to
    // the working directory.
    return state.empty() ? std::string()
                         : (std::filesystem::u8path(state) / "rt417" / kFileName).u8string();
}

std::string ServiceJournalPath(const Environment& environment) {
    const std::optional<std::string> directories = Given(environment, "STATE_DIRECTORY");
    if (!directories) {
        return {};
    }
    // The variable may list several folders parted by colons; the first is used: "/a:/b" gives
    // "/a/journal.jsonl". Without a colon, find gives npos and substr keeps the whole text.
    return directories->substr(0, directories->find(':')) + "/" + kFileName;
}

} // namespace journal
