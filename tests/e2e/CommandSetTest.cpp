// Every command of the command set through a real driver, the binding and the transaction.

#include "tests/support/DriverLink.h"

#include "data/ModuleDecimal.h"
#include "drivers/core/DriverCodes.h"
#include "links/RegisterAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using CommandSet = testsupport::LinkedModuleTest;

// The number sits in the last four of the five data bytes; d[0] is no part of it.
double Decimal(const testsupport::Transaction& t) {
    return data::DecodeModuleDecimal(t.d[1], t.d[2], t.d[3], t.d[4]);
}

// The module hands its identification over in three pieces of four characters, d[1] to d[4], so
// the loop gathers "RT417SIM1.02". The first eight characters are the name and the rest is the
// version.
TEST_P(CommandSet, IdentificationReadGivesNameAndVersion) {
    std::string text;
    for (uint8_t index = 0; index < 3; ++index) {
        const testsupport::Transaction t = link_.Send(protocol::kCmdIdentRead, index);
        ASSERT_EQ(t.result, 0) << links::MessageText(link_.Kind(), t.result);
        for (int i = 1; i <= 4; ++i) {
            text += static_cast<char>(t.d[i]);
        }
    }
    EXPECT_EQ(text.substr(0, 8) + " v." + text.substr(8), "RT417SIM v.1.02");
}

TEST_P(CommandSet, RegisterWriteAndReadReachTheModule) {
    const links::LinkTarget target{link_.Kind(), link_.Handle(), 1};
    for (uint8_t reg : {0, 13, 31, 32, 62}) {
        // Each register gets a value of its own, so that a write landing in the wrong one shows: 0
        // gets 0xC0, 13 gets 0xCD, 32 gets 0xE0. Register 62 holds a baud index and refuses values
        // such as 9, so it gets 7 and not 0xFE.
        const uint8_t value = reg == 62 ? 7 : static_cast<uint8_t>(0xC0 + reg);
        const links::RegisterWriteResult write =
            links::RegisterWrite(target, reg, value, protocol::ReadBackRequest::WrittenValue);
        ASSERT_TRUE(write.Ok()) << "register " << int(reg) << ": code " << int(write.code);
        EXPECT_EQ(module_->Register(reg), value);
    }
    // Set straight in the module, so that the read is proved without help from a write. The link
    // keeps its settings although register 62 has just changed, so this read also needs the module
    // to stay at its present baud rate.
    module_->SetRegister(20, 0x5A);
    uint8_t value = 0;
    ASSERT_EQ(links::RegisterRead(target, 20, value), 0u);
    EXPECT_EQ(value, 0x5A);
}

TEST_P(CommandSet, LiveValuesAreModuleDecimalNumbers) {
    module_->PinFrequency(2500.0);
    module_->SetRegister(2, 3); // K1 = 3
    module_->SetRegister(5, 4); // K2 = 4
    // The readings follow from the pinned 2500 and the two factors: the period is 1 / 2500 =
    // 0.0004, the converted value 2500 * 3 / 4 = 1875.
    const testsupport::Transaction f = link_.Send(protocol::kCmdReadLive, protocol::kLiveFrequency);
    const testsupport::Transaction p = link_.Send(protocol::kCmdReadLive, protocol::kLivePeriod);
    const testsupport::Transaction c = link_.Send(protocol::kCmdReadLive, protocol::kLiveConverted);
    ASSERT_EQ(f.result + p.result + c.result, 0);
    EXPECT_DOUBLE_EQ(Decimal(f), 2500.0);
    EXPECT_NEAR(Decimal(p), 0.0004, 1e-12);
    EXPECT_DOUBLE_EQ(Decimal(c), 1875.0);

    module_->PinInputs(0x35);
    // Register 33 is the negation mask of the inputs: 0x35 with its low four bits turned over
    // reads as 0x3A.
    module_->SetRegister(33, 0x0F);
    const testsupport::Transaction din =
        link_.Send(protocol::kCmdReadLive, protocol::kLiveDigitalIo);
    ASSERT_EQ(din.result, 0);
    EXPECT_EQ(din.d[1], 0x3A);
}

TEST_P(CommandSet, OutputsAreWritten) {
    module_->SetRegister(34, 0); // no negation
    const testsupport::Transaction t =
        link_.Send(protocol::kCmdWriteLive, protocol::kLiveDigitalIo, {0, 0x81, 0, 0, 0});
    ASSERT_EQ(t.result, 0);
    // The value as commanded and the outputs after negation are separate readings; they agree here
    // because the mask in register 34 is 0.
    EXPECT_EQ(module_->WrittenOutputs(), 0x81);
    EXPECT_EQ(module_->Outputs(), 0x81);
}

TEST_P(CommandSet, StatusRegisterIsReadAndCleared) {
    testsupport::Transaction t = link_.Send(protocol::kCmdReadStatus, 0);
    ASSERT_EQ(t.result, 0);
    EXPECT_EQ(t.d[1], 0x10); // PWR since start

    module_->SetStatusWord(0x80000074);
    t = link_.Send(protocol::kCmdReadStatus, 0);
    // The status word travels low byte first: 0x80000074 puts 0x74 in d[1] and 0x80 in d[4].
    EXPECT_EQ(t.d, (std::array<uint8_t, 5>{0, 0x74, 0, 0, 0x80}));

    ASSERT_EQ(link_.Send(protocol::kCmdClearStatus, 0).result, 0);
    EXPECT_EQ(module_->StatusWord(), 0u);
}

// A register request carries the register number twice, in d[1] and d[2], and the value twice, in
// d[3] and d[4]. Both copies agree in these cases, so the refusal is due to the number or value
// itself.
TEST_P(CommandSet, ModuleRefusalsBecomeTheirDriverCodes) {
    const struct {
        const char* what;
        uint8_t command, index;
        std::array<uint8_t, 5> d;
        uint32_t code;
    } cases[] = {
        {"unknown command", 7, 0, {}, drivers::kModuleUnknownCommandCode},
        {"register 64",
         protocol::kCmdRegisterRead,
         0,
         {0, 64, 64, 0, 0},
         drivers::kModuleBadIndexCode},
        {"baud index 9",
         protocol::kCmdRegisterWrite,
         0,
         {0, 62, 62, 9, 9},
         drivers::kModuleValueRefusedCode},
    };
    for (const auto& c : cases) {
        const testsupport::Transaction t = link_.Send(c.command, c.index, c.d);
        EXPECT_EQ(t.result, c.code) << c.what;
        // A refused transaction hands back zeros, not the bytes that were sent, so a caller cannot
        // mistake its own request for data.
        EXPECT_EQ(t.d, (std::array<uint8_t, 5>{})) << c.what;
        EXPECT_FALSE(links::MessageText(link_.Kind(), t.result).empty()) << c.what;
    }
    // The refused write of 9 has left the baud index as it was.
    EXPECT_EQ(module_->Register(62), 4);
}

TEST_P(CommandSet, NewAddressAnswersAfterTheNextStartOnly) {
    const links::LinkTarget target{link_.Kind(), link_.Handle(), 1};
    ASSERT_TRUE(links::RegisterWrite(target, 63, 5).Ok());
    // The module still answers at its old address after the write; the new one counts from the
    // power cycle below.
    ASSERT_EQ(link_.Send(protocol::kCmdReadStatus, 0, {}, 1).result, 0);

    module_->PowerCycle();
    EXPECT_EQ(link_.Send(protocol::kCmdReadStatus, 0, {}, 1).result, drivers::kNoAnswer);
    EXPECT_EQ(link_.Send(protocol::kCmdReadStatus, 0, {}, 5).result, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, CommandSet, ::testing::Values(data::kLinkLan, data::kLinkCom),
                         testsupport::LinkName);

using CommandSetSerial = testsupport::LinkedModuleTest;

// The same fixture under a second alias makes a suite of its own, which can be run for the serial
// link alone. Only the driver's side changes its rate; the answer after the return to 9600 shows
// that the rate was the cause of the silence.
TEST_P(CommandSetSerial, ModuleDoesNotHearAnotherBaudRate) {
    ASSERT_EQ(links::LinkSetConfig(data::kLinkCom, link_.Handle(), 19200, 7, 2), 0u);
    EXPECT_EQ(link_.Send(protocol::kCmdReadStatus, 0).result, drivers::kNoAnswer);
    ASSERT_EQ(links::LinkSetConfig(data::kLinkCom, link_.Handle(), 9600, 13, 2), 0u);
    EXPECT_EQ(link_.Send(protocol::kCmdReadStatus, 0).result, 0);
}

INSTANTIATE_TEST_SUITE_P(Links, CommandSetSerial, ::testing::Values(data::kLinkCom),
                         testsupport::LinkName);

} // namespace
