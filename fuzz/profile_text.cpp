// Fuzzes the profile's reader and writer (rt417ctl's config files, the Tools menu's profiles).
// Input: the bytes of a profile file. Any bytes give a profile or an error naming a line of the
// text, and that line is the first fault: the lines before it hold none. A profile read holds
// what the registers can, and written again, with or without comment lines (the input itself as
// the comment), it reads back as the same profile.

#include "config/model/Profile.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using config::model::ParseProfile;
using config::model::ProfileError;
using config::model::ProfileValues;
using fuzz::Require;

namespace {

// Lines as the reader counts them: a last line needs no line end.
int LineCount(std::string_view text) {
    const auto ends = std::count(text.begin(), text.end(), '\n');
    return static_cast<int>(ends) + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

// The first count lines with their line ends.
std::string_view FirstLines(std::string_view text, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count; ++line) {
        end = text.find('\n', end) + 1;
    }
    return text.substr(0, end);
}

bool ReadsAs(const std::string& text, const ProfileValues& values) {
    const std::optional<ProfileValues> again = ParseProfile(text);
    return again && *again == values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ProfileError error;
    const std::optional<ProfileValues> values = ParseProfile(text, &error);
    if (!values) {
        Require(error.line >= 1 && error.line <= std::max(1, LineCount(text)));
        Require(!error.reason.empty() && error.reason.find('\n') == std::string::npos);
        if (error.line > 1) {
            // Without the faulty line, only a setting can be missing (named at the new end).
            ProfileError before;
            if (!ParseProfile(FirstLines(text, error.line - 1), &before)) {
                Require(before.line == error.line - 1 &&
                        before.reason.rfind("chybí nastavení", 0) == 0);
            }
        }
        return 0;
    }

    for (std::size_t i = 0; i < config::model::kSettingCount; ++i) {
        Require((*values)[i] <= config::model::Settings()[i].HeldHigh());
    }
    Require(ReadsAs(config::model::ProfileText(*values), *values));
    Require(ReadsAs(config::model::ProfileText(*values, text), *values));
    return 0;
}
