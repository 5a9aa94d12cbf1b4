/*
 * Fixes the start values of the program's data record and of the configuration image inside it,
 * and the rule for resetting a record already in use. A reset puts back the link settings, the
 * connection state and the image, but the module identification outlives it. The image's
 * comparison operators are tested field by field, because the other tests lean on them to compare
 * whole images.
 */
#include "data/ProgramData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

TEST(ProgramData, DefaultsAreThoseOfAFreshRun) {
    data::TData data;
    data::SetDefaults(&data);
    EXPECT_EQ(data.LinkKind, data::kLinkCom);
    EXPECT_EQ(data.ModuleAddress, 0);
    EXPECT_EQ(data.BaudRate, 9600u);
    EXPECT_EQ(data.IsaBaseAddress, 0x300);
    EXPECT_EQ(data.ComPortNumber, 1);
    EXPECT_EQ(data.IpAddress, data::kDefaultIpAddress);
    EXPECT_EQ(data.UdpPort, 5000u);
    EXPECT_EQ(data.UdpTimeout, 100u);
    EXPECT_EQ(data.StatusText, "Připojení modulu dosud neinicializováno");
    EXPECT_EQ(data.LinkHandle, 0u);
    EXPECT_FALSE(data.Connected);
    EXPECT_EQ(data.ModuleIdent, "");
    EXPECT_EQ(data.OpenParams, driver_abi::OpenCells{});

    const data::ConfigImage& image = data.Image;
    EXPECT_EQ(image.Address, 1);
    EXPECT_EQ(image.BaudIndex, 4);
    EXPECT_EQ(image.FreqRange, 0);
    EXPECT_EQ(image.K1, 1);
    EXPECT_EQ(image.K2, 1);
    EXPECT_EQ(image.OutFunction, (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(image.DeactLimit, (std::array<uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(image.ActLimit, (std::array<uint32_t, 3>{0, 0, 0}));
    EXPECT_EQ(image.DinNegation, 0xFFFFFFFFu);
    EXPECT_EQ(image.DoutNegation, 0xFFFFFFFFu);
    EXPECT_EQ(image.DoutInitial, 0u);
    // Ties the record's image to DefaultImage(), so the two sources of defaults cannot drift
    // apart, even in a field not listed above.
    EXPECT_EQ(image, data::DefaultImage());
}

TEST(ProgramData, SetDefaultsResetsARecordInUseButKeepsTheIdentification) {
    // The fields set here get values other than their defaults, so a field that the reset skips is
    // noticed below.
    data::TData data;
    data.LinkKind = data::kLinkLan;
    data.BaudRate = 115200;
    data.IpAddress = "127.0.0.1";
    data.LinkHandle = 7;
    data.Connected = true;
    data.ModuleIdent = "RT-417 v1.02";
    data.OpenParams.fill(-1);
    data.Image.K2 = 500;
    data::SetDefaults(&data);

    // A second record reset from new serves as the reference, which keeps this test valid if a
    // default changes.
    data::TData expected;
    data::SetDefaults(&expected);
    EXPECT_EQ(data.LinkKind, expected.LinkKind);
    EXPECT_EQ(data.BaudRate, expected.BaudRate);
    EXPECT_EQ(data.IpAddress, expected.IpAddress);
    EXPECT_EQ(data.LinkHandle, 0u);
    EXPECT_FALSE(data.Connected);
    EXPECT_EQ(data.OpenParams, driver_abi::OpenCells{});
    EXPECT_EQ(data.Image, data::DefaultImage());
    // The one field set above that must survive: its default is the empty string, so a reset that
    // cleared it would fail here.
    EXPECT_EQ(data.ModuleIdent, "RT-417 v1.02");
}

TEST(ProgramData, SetDefaultsWithoutARecordDoesNothing) {
    // Nothing to compare: the test passes if the call returns without touching the null pointer.
    data::SetDefaults(nullptr);
}

TEST(ProgramData, ImagesDifferInAnyOneField) {
    // Each function changes one field of a default image, and each array is changed at a different
    // index. A comparison that forgot a field, or looked only at the first element, would call at
    // least one of these images equal to the default.
    const std::function<void(data::ConfigImage&)> changes[] = {
        [](data::ConfigImage& i) { i.Address = 2; },
        [](data::ConfigImage& i) { i.BaudIndex = 8; },
        [](data::ConfigImage& i) { i.FreqRange = 1; },
        [](data::ConfigImage& i) { i.K1 = 2; },
        [](data::ConfigImage& i) { i.K2 = 2; },
        [](data::ConfigImage& i) { i.OutFunction[2] = 1; },
        [](data::ConfigImage& i) { i.DeactLimit[1] = 1; },
        [](data::ConfigImage& i) { i.ActLimit[0] = 1; },
        [](data::ConfigImage& i) { i.DinNegation = 0xFE; },
        [](data::ConfigImage& i) { i.DoutNegation = 0x7FFFFFFF; },
        [](data::ConfigImage& i) { i.DoutInitial = 0x80; },
    };
    for (size_t n = 0; n < std::size(changes); ++n) {
        SCOPED_TRACE(n);
        // A new default image for each round, so that an earlier change cannot hide a field the
        // comparison misses.
        data::ConfigImage changed = data::DefaultImage();
        changes[n](changed);
        EXPECT_FALSE(changed == data::DefaultImage());
        // Checked apart from ==, since the two operators can be defined separately and must agree.
        EXPECT_TRUE(changed != data::DefaultImage());
    }
}

TEST(ProgramData, StatusMessages) {
    // Converted to std::string so that the text is compared and not, for a plain character
    // pointer, the address.
    EXPECT_EQ(std::string(data::kProgramStatusMessages[0]), "V pořádku");
    EXPECT_EQ(std::string(data::kProgramStatusMessages[1]),
              "Nelze vytvořit datové struktury programu");
}

} // namespace
