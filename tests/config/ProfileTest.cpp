/*
 * Checks the text form of a module's settings: writing it, parsing it back, and refusing bad input
 * with a line number and a reason. Values travel from a ConfigImage to ProfileValues, on to text,
 * and back the same way. Two ranges run through the tests: Writable is what a load may send to a
 * module, and Held is the wider set that a profile saved from a module may contain. A held value
 * must therefore survive the round trip even if it is later listed as not writable.
 */
#include "config/model/Profile.h"

#include "config/model/HeldValues.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using config::model::ProfileValues;

// Turns a name into an index for ProfileValues by pointer distance, which relies on FindSetting
// returning an element of the Settings() table itself. The name must exist, as a null result would
// make the subtraction meaningless.
std::size_t IndexOf(const char* name) {
    return static_cast<std::size_t>(config::model::FindSetting(name) -
                                    config::model::Settings().data());
}

// Gives a configuration with values mostly away from the defaults, so that a setting lost on the
// way shows up. DinNegation has bits 8-31 set, although the profile prints just its low byte,
// 0x5A.
data::ConfigImage SampleImage() {
    data::ConfigImage image = data::DefaultImage();
    image.Address = 17;
    image.BaudIndex = 8;
    image.FreqRange = 1;
    image.K1 = 1000;
    image.K2 = 3;
    image.OutFunction = {1, 0, 1};
    image.ActLimit = {8388607, 2, 3};
    image.DeactLimit = {0, 5, 6};
    image.DinNegation = 0xFFFFFF5A;
    image.DoutNegation = 0;
    image.DoutInitial = 0x81;
    return image;
}

TEST(ProfileTest, TextNamesEverySettingInOrderAndReadsBack) {
    const ProfileValues values = config::model::ProfileValuesOf(SampleImage());
    const std::string text = config::model::ProfileText(values, "first\nsecond");
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. BaudIndex 8 must come out as the rate 115200, not as the index.
    EXPECT_EQ(text.rfind("rt417-profile 1\n# first\n# second\naddress = 17\nbaud = 115200\n"
                         "frequency_range = 1kHz\nk1 = 1000\nk2 = 3\n"
                         "dout0_function = comparator\ndout1_function = output\n",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("dout0_activation = 8388607\ndout0_deactivation = 0\n"), std::string::npos);
    EXPECT_NE(text.find("din_negation = 0x5A\ndout_negation = 0x00\ndout_initial = 0x81\n"),
              std::string::npos);

    config::model::ProfileError error;
    const std::optional<ProfileValues> read = config::model::ParseProfile(text, &error);
    ASSERT_TRUE(read.has_value()) << error.line << ": " << error.reason;
    EXPECT_EQ(*read, values);

    // Stored as a module read stores it: a mask keeps its bits 8-31.
    data::ConfigImage image = data::DefaultImage();
    // The values are laid over a default image. The upper bits of DinNegation come from there,
    // since the profile text carried just 0x5A.
    config::model::ApplyProfileValues(*read, image);
    EXPECT_EQ(image.DinNegation, 0xFFFFFF5Au);
    EXPECT_EQ(image.DoutInitial, 0x81u);
    EXPECT_EQ(image.BaudIndex, 8);
}

// One text offered to one setting. An empty value means that the parser must refuse it, and a case
// that names no range is judged by the stricter Writable one.
struct ValueCase {
    const char* name;
    const char* text;
    std::optional<uint32_t> value; // nothing: refused
    config::model::ValueRange range = config::model::ValueRange::Writable;
};

constexpr config::model::ValueRange kHeld = config::model::ValueRange::Held;

TEST(ProfileTest, ValuesUseTheToolsIntegerSyntaxAndTheDialogsRanges) {
    // Baud is given as a rate and parsed to its index, so "600" gives 0 while "4", a valid index,
    // is refused. The form "index9" exists for indexes without a rate and is accepted under Held
    // alone. The limits differ likewise: k1 ends at 1000 for writing and at 65535 for holding.
    const ValueCase cases[] = {
        {"address", "0", 0},
        {"address", "$FF", 255},
        {"address", "+7", 7},
        {"address", "256", {}},
        {"address", "-1", {}},
        {"address", "12a", {}},
        {"baud", "600", 0},
        {"baud", "115200", 8},
        {"baud", "9601", {}},
        {"baud", "4", {}},
        {"frequency_range", "1kHz", 1},
        {"frequency_range", "100KHZ", 0},
        {"frequency_range", "1", {}},
        {"k1", "1000", 1000},
        {"k1", "0x3E8", 1000},
        {"k1", "0", {}},
        {"k2", "1001", {}},
        {"dout2_function", "comparator", 1},
        {"dout2_function", "output", 0},
        {"dout2_function", "digital", {}},
        {"dout1_activation", "8388607", 8388607},
        {"dout1_activation", "8388608", {}},
        {"dout1_deactivation", "", {}},
        {"din_negation", "0x5a", 0x5A},
        {"dout_initial", "255", 255},
        {"dout_negation", "0x100", {}},
        // What a profile saved from a module may hold: whatever the registers can.
        {"k1", "65535", 65535, kHeld},
        {"k1", "65536", {}, kHeld},
        {"k2", "0", 0, kHeld},
        {"baud", "index9", 9, kHeld},
        {"baud", "INDEX255", 255, kHeld},
        {"baud", "index256", {}, kHeld},
        {"baud", "index9", {}},
        {"baud", "index", {}, kHeld},
        {"dout0_activation", "16777215", 16777215, kHeld},
        {"dout0_activation", "16777216", {}, kHeld},
        {"address", "256", {}, kHeld},
        {"dout_initial", "0x100", {}, kHeld},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.text);
        std::string reason;
        const std::optional<uint32_t> value = config::model::ParseSettingValue(
            *config::model::FindSetting(c.name), c.text, &reason, c.range);
        EXPECT_EQ(value, c.value);
        // A reason must be given exactly when the value is refused: none on success, and no silent
        // refusal.
        EXPECT_EQ(reason.empty(), c.value.has_value()) << reason;
    }
}

// A broken profile with the line the error must point at and a fragment that its message must
// contain. Matching a fragment leaves the rest of the wording free to change.
struct BadProfile {
    const char* what;
    std::string text;
    int line;
    const char* reasonPart;
};

// Replaces the first occurrence only. If from is not found, std::string::replace throws, so a case
// whose search text no longer matches the profile format fails loudly instead of testing an intact
// profile.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(ProfileTest, RefusesWithLineNumberAndReason) {
    const std::string good =
        config::model::ProfileText(config::model::ProfileValuesOf(data::DefaultImage()));
    // Line 1 is the header, so address is line 2, baud 3, ... dout_initial 18.
    const BadProfile cases[] = {
        {"no header", Replace(good, "rt417-profile 1", "# profile"), 1, "první řádek"},
        {"other version", Replace(good, "rt417-profile 1", "rt417-profile 2"), 1, "verze"},
        {"empty", "", 1, "prázdný"},
        {"unknown name", Replace(good, "k2 =", "k3 ="), 6, "neznámé nastavení \"k3\""},
        {"no equals sign", Replace(good, "k2 = 1", "k2 1"), 6, "název = hodnota"},
        {"repeated", good + "k1 = 5\n", 19, "podruhé (poprvé na řádku 5)"},
        {"missing", Replace(good, "dout_initial = 0x00\n", ""), 17,
         "chybí nastavení \"dout_initial\""},
        {"more than the registers hold", Replace(good, "k1 = 1\n", "k1 = 65536\n"), 5, "0-65535"},
        {"bad word", Replace(good, "100kHz", "10kHz"), 4, "100kHz nebo 1kHz"},
        {"bad rate", Replace(good, "9600", "9700"), 3, "600, 1200"},
    };
    for (const BadProfile& c : cases) {
        SCOPED_TRACE(c.what);
        config::model::ProfileError error;
        EXPECT_FALSE(config::model::ParseProfile(c.text, &error).has_value());
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(error.reason.find(c.reasonPart), std::string::npos) << error.reason;
    }
}

TEST(ProfileTest, PeopleMayEditFreely) {
    // A byte-order mark, CR LF line ends, blanks, comments after values and another order.
    std::string text = "\xEF\xBB\xBFrt417-profile 1\r\n\r\n  # moved about\r\n";
    const ProfileValues values = config::model::ProfileValuesOf(SampleImage());
    // Counts down and tests before decrementing, so index 0 is still visited and the loop ends
    // without going below it. The settings are thereby written in reverse order.
    for (auto i = config::model::kSettingCount; i-- > 0;) {
        const config::model::Setting& setting = config::model::Settings()[i];
        text += std::string("\t") + setting.name + "=" +
                config::model::SettingValueText(setting, values[i]) + "   # note\r\n";
    }
    config::model::ProfileError error;
    const std::optional<ProfileValues> read = config::model::ParseProfile(text, &error);
    ASSERT_TRUE(read.has_value()) << error.line << ": " << error.reason;
    EXPECT_EQ(*read, values);
    EXPECT_EQ((*read)[IndexOf("k1")], 1000u);
}

TEST(ProfileTest, KeepsWhatAModuleHoldsAndTellsWhatALoadCannotWrite) {
    data::ConfigImage image = SampleImage();
    // These values fit the registers but lie outside what a write accepts: k1 and k2 allow 1-1000,
    // baud has indexes 0-8, and a limit ends at 8388607.
    image.K1 = 65535;
    image.K2 = 0;
    image.BaudIndex = 9;
    image.ActLimit[1] = 0xFFFFFF;
    image.FreqRange = 0x03; // bit 1 means nothing to the module
    const ProfileValues held = config::model::ProfileValuesOf(image);
    const std::string text = config::model::ProfileText(held);
    EXPECT_NE(text.find("baud = index9\nfrequency_range = 1kHz\nk1 = 65535\nk2 = 0\n"),
              std::string::npos)
        << text;

    config::model::ProfileError error;
    const std::optional<ProfileValues> read = config::model::ParseProfile(text, &error);
    ASSERT_TRUE(read.has_value()) << error.line << ": " << error.reason;
    // The text says just 1kHz and cannot carry bit 1 of 0x03. Differing is asked instead of plain
    // equality because it disregards bits that the module does not use.
    EXPECT_TRUE(config::model::Differing(held, *read).empty());

    std::vector<std::string> refused;
    // Four settings are expected, in table order. frequency_range is not among them, because its
    // stray bit does not make it unwritable.
    for (const config::model::Setting* setting : config::model::NotWritable(*read)) {
        refused.push_back(
            config::model::NotWritableText(*setting, (*read)[IndexOf(setting->name)]));
    }
    EXPECT_EQ(refused,
              (std::vector<std::string>{
                  "baud = index9 (zapsat lze jen 600, 1200, 2400, 4800, 9600, 19200, 38400, "
                  "57600, 115200 Bd)",
                  "k1 = 65535 (zapsat lze jen 1-1000)", "k2 = 0 (zapsat lze jen 1-1000)",
                  "dout1_activation = 16777215 (zapsat lze jen 0-8388607)"}));
}

TEST(ProfileTest, OnlyBitsTheModuleUsesMakeADifference) {
    const ProfileValues base = config::model::ProfileValuesOf(SampleImage());
    // Bit 0 decides for the range and function settings: 0xFE has it clear and so differs from
    // 1kHz, whereas 0x80 has it clear just as output does.
    const struct {
        const char* name;
        uint32_t value;
        bool differs;
    } cases[] = {
        {"frequency_range", 0x03, false}, // base is 1kHz: bit 1 is unused
        {"frequency_range", 0xFE, true},
        {"dout1_function", 0x80, false}, // base is output
        {"k1", 999, true},
        {"din_negation", 0x5B, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileValues other = base;
        other[IndexOf(c.name)] = c.value;
        EXPECT_EQ(config::model::Differing(base, other).size(), c.differs ? 1u : 0u);
        // A value that makes no difference must also count as writable. So 0x03 passes for
        // frequency_range although its range ends at 1; otherwise a module holding it would be
        // refused over a bit without meaning.
        EXPECT_TRUE(config::model::FindSetting(c.name)->Writable(c.value) || c.differs);
    }
}

TEST(ProfileTest, FileErrorsNameTheFile) {
    std::string error;
    EXPECT_FALSE(config::model::ReadProfileFile("/nonexistent-rt417/p.txt", error).has_value());
    EXPECT_EQ(error, "/nonexistent-rt417/p.txt: soubor neexistuje");
}

} // namespace
