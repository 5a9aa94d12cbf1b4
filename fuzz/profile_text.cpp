// Fuzzes the profile's reader and writer (rt417ctl's config files, the Tools menu's profiles).
// Input: the bytes of a profile file. Any bytes give a profile or an error naming a line of the
// text, and that line is the first fault: the lines before it hold none. A profile read holds
// what the registers can, and written again, with or without comment lines (the input itself as
// the comment), it reads back as the same profile.

#include "config/model/Profile.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using config::model::ParseProfile;
using config::model::ProfileError;
using config::model::ProfileValues;
using fuzz::FirstLines;
using fuzz::LineCount;
using fuzz::Require;

namespace {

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
