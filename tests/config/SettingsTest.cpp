/*
 * Pins down the settings table: the names and their order, the registers each setting occupies,
 * and the ranges and defaults. The register tests first check that no two settings share a
 * register and then that the bytes of an image land where the table says. The last two tests cover
 * storing a value, which is not range-checked, and Accepts, which is. Profiles and transfers build
 * on this table, so a change to a name, a register or a limit should show up here first.
 */
#include "config/model/Settings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using config::model::Setting;

TEST(Settings, ProfileNamesInProfileOrder) {
    const std::vector<std::string> expected = {"address",
                                               "baud",
                                               "frequency_range",
                                               "k1",
                                               "k2",
                                               "dout0_function",
                                               "dout1_function",
                                               "dout2_function",
                                               "dout0_activation",
                                               "dout0_deactivation",
                                               "dout1_activation",
                                               "dout1_deactivation",
                                               "dout2_activation",
                                               "dout2_deactivation",
                                               "din_negation",
                                               "dout_negation",
                                               "dout_initial"};
    std::vector<std::string> names;
    for (const Setting& setting : config::model::Settings()) {
        names.push_back(setting.name);
        // Compares addresses, not contents: the lookup must return the table's own element, as
        // code that computes an index from the pointer needs. A duplicated name would fail here
        // too, since one lookup cannot return both elements.
        EXPECT_EQ(config::model::FindSetting(setting.name), &setting);
    }
    EXPECT_EQ(names, expected);
    // Names are matched case-sensitively, and an unknown one gives null.
    EXPECT_EQ(config::model::FindSetting("K1"), nullptr);
    EXPECT_EQ(config::model::FindSetting(""), nullptr);
}

// Each register holds at most one byte of one setting; the gaps inside the frequency block stay
// unused.
TEST(Settings, RegistersDoNotOverlapAndLeaveTheGaps) {
    std::set<int> used;
    for (const Setting& setting : config::model::Settings()) {
        for (uint8_t byte = 0; byte < setting.width; ++byte) {
            // insert reports false in second when the register is already taken, so an overlap is
            // blamed on the setting that came later in the table.
            EXPECT_TRUE(used.insert(setting.Register(byte)).second)
                << setting.name << " byte " << int(byte);
        }
    }
    // There are 31 registers: 18 for the six three-byte limits, 4 for k1 and k2, and 9 for the
    // one-byte settings.
    const std::set<int> expected = {0,  2,  3,  5,  6,  8,  10, 11, 12, 13, 14, 15, 16, 18, 19, 20,
                                    21, 22, 23, 24, 26, 27, 28, 29, 30, 31, 32, 33, 34, 62, 63};
    EXPECT_EQ(used, expected);
}

// A distinct value in every setting lands, least significant byte first, in its registers.
TEST(Settings, RegistersOfAnImageHoldEachSettingsBytes) {
    // Most bytes are chosen to equal the number of their register, so a misplaced one is easy to
    // trace. K1 = 0x0302 puts 0x02 in register 2 and 0x03 in register 3.
    data::ConfigImage image{};
    image.Address = 0x11;
    image.BaudIndex = 7;
    image.FreqRange = 1;
    image.K1 = 0x0302;
    image.K2 = 0x0605;
    image.OutFunction = {1, 0, 1};
    image.DeactLimit = {0x0C0B0A, 0x141312, 0x1C1B1A};
    image.ActLimit = {0x0F0E0D, 0x171615, 0xAA1F1E1D}; // bits 24-31 have no register
    image.DinNegation = 0xFFFFFF21;
    image.DoutNegation = 0x22;
    // Bit 8 lies beyond the one-byte register and must be dropped, leaving 0x20 in register 32.
    image.DoutInitial = 0x100 | 0x20;
    const config::model::RegisterFile r = config::model::RegistersOf(image);
    const std::vector<std::pair<int, int>> expected = {
        {0, 1},     {2, 0x02},  {3, 0x03},  {5, 0x05},  {6, 0x06},  {8, 1},     {10, 0x0A},
        {11, 0x0B}, {12, 0x0C}, {13, 0x0D}, {14, 0x0E}, {15, 0x0F}, {16, 0},    {18, 0x12},
        {19, 0x13}, {20, 0x14}, {21, 0x15}, {22, 0x16}, {23, 0x17}, {24, 1},    {26, 0x1A},
        {27, 0x1B}, {28, 0x1C}, {29, 0x1D}, {30, 0x1E}, {31, 0x1F}, {32, 0x20}, {33, 0x21},
        {34, 0x22}, {62, 7},    {63, 0x11}};
    for (const auto& [reg, value] : expected) {
        EXPECT_EQ(r[reg], value) << "register " << reg;
    }
    // The OR is zero only if each of these unused registers is zero. 35 and 61 are the two ends of
    // the stretch between the masks and the baud index.
    EXPECT_EQ(r[1] | r[4] | r[7] | r[9] | r[17] | r[25] | r[35] | r[61], 0);
}

TEST(Settings, SetStoresAsAReadDoes) {
    data::ConfigImage image = data::DefaultImage();
    const struct {
        const char* name;
        uint32_t value;
        uint32_t got;
    } rows[] = {
        {"address", 200, 200},
        {"k1", 4660, 4660},
        {"dout1_deactivation", 16777215, 16777215},
        {"din_negation", 0x5A, 0x5A},
    };
    for (const auto& row : rows) {
        const Setting& setting = *config::model::FindSetting(row.name);
        // Setting a value does no range check: 4660 for k1 and 16777215 for a limit are beyond
        // what a write accepts, but a module may hold them and a read must be able to store them.
        setting.set(image, row.value);
        EXPECT_EQ(setting.get(image), row.got) << row.name;
    }
    EXPECT_EQ(image.K1, 4660);
    EXPECT_EQ(image.DeactLimit[1], 16777215u);
    // A mask's bits 8-31 have no register: a read leaves them as they were.
    EXPECT_EQ(image.DinNegation, 0xFFFFFF5Au);
}

TEST(Settings, DefaultsAndRangesAsTheDialogsAcceptThem) {
    // For baud the numbers are indexes, not rates: 0 to 8, with 4 (9600 Bd) as the default.
    const struct {
        const char* name;
        uint32_t low, high, defaultValue;
    } rows[] = {
        {"address", 0, 255, 1},
        {"baud", 0, 8, 4},
        {"frequency_range", 0, 1, 0},
        {"k1", 1, 1000, 1},
        {"k2", 1, 1000, 1},
        {"dout2_function", 0, 1, 0},
        {"dout0_activation", 0, 8388607, 0},
        {"dout2_deactivation", 0, 8388607, 0},
        {"din_negation", 0, 255, 255},
        {"dout_negation", 0, 255, 255},
        {"dout_initial", 0, 255, 0},
    };
    for (const auto& row : rows) {
        const Setting& setting = *config::model::FindSetting(row.name);
        EXPECT_EQ(setting.low, row.low) << row.name;
        EXPECT_EQ(setting.high, row.high) << row.name;
        EXPECT_EQ(setting.Default(), row.defaultValue) << row.name;
        // Tests both sides of the upper limit, for example 1000 accepted and 1001 refused for k1.
        // Adding 1 cannot overflow, as the largest limit here is 8388607.
        EXPECT_TRUE(setting.Accepts(row.high)) << row.name;
        EXPECT_FALSE(setting.Accepts(row.high + 1)) << row.name;
    }
    // The lower limit needs a setting that does not start at 0; in the rows above these are k1 and
    // k2.
    EXPECT_FALSE(config::model::FindSetting("k1")->Accepts(0));
}

} // namespace
