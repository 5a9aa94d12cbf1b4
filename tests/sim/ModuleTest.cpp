/*
 * Drives one simulated module directly in memory, with no transport in between. A request frame
 * goes into Answer together with a time, and the tests check the returned frame as well as the
 * module's own accessors. Time is an argument, so a restart or a later moment needs no waiting.
 * Registers, written outputs and the status word persist in the Module object between calls, so
 * the order of calls within a test matters.
 */
#include "sim/Module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using protocol::AnswerFrame;
using protocol::RequestFrame;
using sim::Module;

// Address 1 is the factory address, so these frames suit a fresh module. The sequence is fixed at
// 7 so that a test can recognise it when the answer copies it back.
RequestFrame Request(uint8_t command, uint8_t index, std::array<uint8_t, 5> d = {}) {
    RequestFrame r;
    r.address = 1;
    r.sequence = 7;
    r.command = command;
    r.index = index;
    r.d = d;
    return r;
}

// The register number is sent twice, in d[1] and d[2], and the module refuses the request when the
// two differ. The value comes back in d[3].
AnswerFrame ReadRegister(Module& m, uint8_t reg) {
    return m.Answer(Request(102, 0, {0, reg, reg, 0, 0}), 0.0);
}

// Number and value are both doubled: register 63 with value 17 goes out as d = {0, 63, 63, 17,
// 17}.
AnswerFrame WriteRegister(Module& m, uint8_t reg, uint8_t value) {
    return m.Answer(Request(103, 0, {0, reg, reg, value, value}), 0.0);
}

// The magnitude has 23 bits, low byte first, with the sign in the top bit of d[3]. The low seven
// bits of d[4] give the number of decimal places. Bytes 0x39, 0x30, 0x00, 0x01 make 0x3039 =
// 12345, divided by 10 to give 1234.5.
double Decode(const AnswerFrame& a) {
    const double magnitude = ((a.d[3] & 0x7F) << 16) | (a.d[2] << 8) | a.d[1];
    return (a.d[3] & 0x80 ? -magnitude : magnitude) / std::pow(10.0, a.d[4] & 0x7F);
}

TEST(Module, FactoryRegistersAreTheToolsDefaultImage) {
    Module m;
    const config::model::RegisterFile expected = config::model::RegistersOf(data::DefaultImage());
    for (int reg = 0; reg < 64; ++reg) {
        const AnswerFrame a = ReadRegister(m, static_cast<uint8_t>(reg));
        ASSERT_EQ(a.status, protocol::kModuleDone) << reg;
        EXPECT_EQ(a.d[3], expected[reg]) << "register " << reg;
    }
    EXPECT_EQ(m.Address(), 1);
    EXPECT_EQ(m.BaudIndex(), 4);
}

TEST(Module, AnswerCopiesSequenceAndCarriesActiveAddress) {
    Module m;
    const AnswerFrame a = ReadRegister(m, 0);
    EXPECT_EQ(a.sequence, 7);
    EXPECT_EQ(a.address, 1);
}

TEST(Module, RegisterWriteIsReadBack) {
    Module m;
    ASSERT_EQ(WriteRegister(m, 31, 0xA7).status, protocol::kModuleDone);
    EXPECT_EQ(ReadRegister(m, 31).d[3], 0xA7);
    // The tool's frequency dialog reads back with the written value in D3 and D4.
    const AnswerFrame a = m.Answer(Request(102, 0, {0, 31, 31, 0xA7, 0xA7}), 0.0);
    EXPECT_EQ(a.d[3], 0xA7);
}

struct RefusedCase {
    const char* what;
    uint8_t command, index;
    std::array<uint8_t, 5> d;
    uint8_t status;
};

TEST(Module, MalformedRequestsAreRefusedAndChangeNothing) {
    const RefusedCase cases[] = {
        {"unknown command", 7, 0, {}, protocol::kModuleUnknownCommand},
        {"read of register 64", 102, 0, {0, 64, 64, 0, 0}, protocol::kModuleBadIndex},
        {"read, register numbers differ", 102, 0, {0, 3, 4, 0, 0}, protocol::kModuleBadIndex},
        {"read with index 1", 102, 1, {0, 3, 3, 0, 0}, protocol::kModuleBadIndex},
        {"write of register 200", 103, 0, {0, 200, 200, 5, 5}, protocol::kModuleBadIndex},
        {"write, values differ", 103, 0, {0, 3, 3, 5, 6}, protocol::kModuleValueRefused},
        {"baud index 9", 103, 0, {0, 62, 62, 9, 9}, protocol::kModuleValueRefused},
        {"live value index 3", 0, 3, {}, protocol::kModuleBadIndex},
        {"write live value index 0", 1, 0, {0, 0xFF, 0, 0, 0}, protocol::kModuleBadIndex},
        {"status read index 1", 100, 1, {}, protocol::kModuleBadIndex},
        {"status clear index 1", 101, 1, {}, protocol::kModuleBadIndex},
        {"identification index 3", 200, 3, {}, protocol::kModuleBadIndex},
    };
    for (const RefusedCase& c : cases) {
        // A fresh module for each case keeps a wrongly accepted request from affecting the next
        // one. The status word must still hold kStatusPwr, which catches a refused clear that
        // cleared anyway, and WrittenOutputs must still be 0, which catches the refused 0xFF
        // write.
        Module m;
        const sim::RegisterFile before = m.Registers();
        const AnswerFrame a = m.Answer(Request(c.command, c.index, c.d), 0.0);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_EQ(a.d, (std::array<uint8_t, 5>{})) << c.what;
        EXPECT_EQ(m.Registers(), before) << c.what;
        EXPECT_EQ(m.StatusWord(), sim::kStatusPwr) << c.what;
        EXPECT_EQ(m.WrittenOutputs(), 0) << c.what;
    }
}

TEST(Module, AddressAndBaudChangeTakeEffectAtNextPowerUp) {
    Module m;
    // Register 63 holds the address and 62 the baud index. A write changes the stored byte at
    // once, but the active values are taken over in PowerUp, so the answer that reads back the new
    // address still comes from address 1.
    ASSERT_EQ(WriteRegister(m, 63, 17).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 62, 8).status, protocol::kModuleDone);
    EXPECT_EQ(m.Address(), 1);
    EXPECT_EQ(m.BaudIndex(), 4);
    EXPECT_EQ(ReadRegister(m, 63).address, 1);

    m.PowerUp(10.0);
    EXPECT_EQ(m.Address(), 17);
    EXPECT_EQ(m.BaudIndex(), 8);
    EXPECT_EQ(ReadRegister(m, 63).address, 17);
}

TEST(Module, IdentificationIsTwelveCharactersInThreeParts) {
    Module m;
    std::string text;
    for (uint8_t index = 0; index < 3; ++index) {
        const AnswerFrame a = m.Answer(Request(200, index), 0.0);
        ASSERT_EQ(a.status, protocol::kModuleDone);
        for (int i = 1; i <= 4; ++i) {
            text += static_cast<char>(a.d[i]);
        }
    }
    EXPECT_EQ(text, "RT417SIM1.02");
}

TEST(Module, StatusRegisterHoldsPwrAfterPowerUpAndClears) {
    Module m;
    AnswerFrame a = m.Answer(Request(100, 0), 0.0);
    EXPECT_EQ(a.d, (std::array<uint8_t, 5>{0, 0x10, 0, 0, 0}));

    // Four distinct bytes expose a wrong byte order: the word goes out low byte first, so 0x12
    // lands in d[1] and 0x80 in d[4].
    m.SetStatusWord(0x80402012);
    a = m.Answer(Request(100, 0), 0.0);
    EXPECT_EQ(a.d, (std::array<uint8_t, 5>{0, 0x12, 0x20, 0x40, 0x80}));

    EXPECT_EQ(m.Answer(Request(101, 0), 0.0).status, protocol::kModuleDone);
    EXPECT_EQ(m.StatusWord(), 0u);
    m.PowerUp(1.0);
    EXPECT_EQ(m.StatusWord(), sim::kStatusPwr);
}

TEST(Module, LiveValuesFollowFrequencyAndFactors) {
    Module m;
    m.PinFrequency(1234.5);
    // K1 is split low byte first over registers 2 and 3: 1000 = 0x03E8.
    ASSERT_EQ(WriteRegister(m, 2, 0xE8).status, protocol::kModuleDone); // K1 = 1000
    ASSERT_EQ(WriteRegister(m, 3, 0x03).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 5, 8).status, protocol::kModuleDone); // K2 = 8

    const AnswerFrame f = m.Answer(Request(0, 0), 0.0);
    const AnswerFrame t = m.Answer(Request(0, 1), 0.0);
    const AnswerFrame c = m.Answer(Request(0, 2), 0.0);
    EXPECT_DOUBLE_EQ(Decode(f), 1234.5);
    // 1 / 1234.5 has no finite decimal form, so the sent value is rounded and needs a tolerance.
    EXPECT_NEAR(Decode(t), 1.0 / 1234.5, 1e-9);
    EXPECT_DOUBLE_EQ(Decode(c), 154312.5); // 1234.5 * 1000 / 8

    ASSERT_EQ(WriteRegister(m, 0, 1).status, protocol::kModuleDone); // 0-1 kHz: three places
    EXPECT_EQ(m.Answer(Request(0, 0), 0.0).d[4], 3);

    // Values the module cannot give are refused as a whole, never sent as another number.
    ASSERT_EQ(WriteRegister(m, 5, 0).status, protocol::kModuleDone); // K2 = 0
    EXPECT_EQ(m.Answer(Request(0, 2), 0.0).status, protocol::kModuleValueRefused);
    ASSERT_EQ(WriteRegister(m, 5, 1).status, protocol::kModuleDone);    // K2 = 1
    ASSERT_EQ(WriteRegister(m, 2, 0xFF).status, protocol::kModuleDone); // K1 = 65535
    ASSERT_EQ(WriteRegister(m, 3, 0xFF).status, protocol::kModuleDone);
    // The largest magnitude an answer can hold is 2^23 - 1 = 8388607. With K1 = 65535 and K2 = 1,
    // 128 Hz stays just below it, while 1234.5 Hz goes far beyond.
    m.PinFrequency(128.0); // 8388480: fits
    EXPECT_DOUBLE_EQ(Decode(m.Answer(Request(0, 2), 0.0)), 8388480.0);
    m.PinFrequency(1234.5); // 80901607.5: does not
    const AnswerFrame tooLarge = m.Answer(Request(0, 2), 0.0);
    EXPECT_EQ(tooLarge.status, protocol::kModuleValueRefused);
    EXPECT_EQ(tooLarge.d, (std::array<uint8_t, 5>{}));
}

TEST(Module, UnpinnedFrequencyVariesSlowlyInsideItsRange) {
    Module m;
    // With no pinned frequency the value depends on the time argument: a step of 0.5 must move it
    // by less than 1 %, a step of 75 must move it visibly.
    const double a = Decode(m.Answer(Request(0, 0), 0.0));
    const double b = Decode(m.Answer(Request(0, 0), 0.5));
    const double c = Decode(m.Answer(Request(0, 0), 75.0));
    EXPECT_GT(a, 0.0);
    EXPECT_LE(c, 100000.0);
    EXPECT_NE(a, c);
    EXPECT_LT(std::fabs(b - a), 0.01 * a);
}

TEST(Module, InputsChangeOverTimeAndPassTheirNegation) {
    Module m;
    const uint8_t early = m.Answer(Request(0, 64), 0.2).d[1];
    const uint8_t later = m.Answer(Request(0, 64), 3.2).d[1];
    EXPECT_NE(early, later);

    m.PinInputs(0x0F);
    // Register 33 is an XOR mask over the inputs: 0x0F ^ 0xFF = 0xF0, and after the write below
    // 0x0F ^ 0x01 = 0x0E.
    EXPECT_EQ(m.Answer(Request(0, 64), 0.0).d[1], 0xF0); // factory negation 0xFF
    ASSERT_EQ(WriteRegister(m, 33, 0x01).status, protocol::kModuleDone);
    EXPECT_EQ(m.Answer(Request(0, 64), 0.0).d[1], 0x0E);
}

TEST(Module, OutputsAsWrittenWithNegationAndInitialState) {
    Module m;
    ASSERT_EQ(m.Answer(Request(1, 64, {0, 0x81, 0, 0, 0}), 0.0).status, protocol::kModuleDone);
    EXPECT_EQ(m.WrittenOutputs(), 0x81);
    // Register 34 inverts on the way out, so the written value stays 0x81 while the outputs show
    // 0x81 ^ 0xFF = 0x7E.
    EXPECT_EQ(m.Outputs(0.0), 0x7E); // factory negation 0xFF
    ASSERT_EQ(WriteRegister(m, 34, 0).status, protocol::kModuleDone);
    EXPECT_EQ(m.Outputs(0.0), 0x81);

    // Register 32 is the output state loaded by PowerUp; writing it leaves the present outputs
    // alone.
    ASSERT_EQ(WriteRegister(m, 32, 0x3C).status, protocol::kModuleDone);
    EXPECT_EQ(m.WrittenOutputs(), 0x81);
    m.PowerUp(1.0);
    EXPECT_EQ(m.WrittenOutputs(), 0x3C);
}

TEST(Module, ComparatorDrivesItsOutputWithHysteresis) {
    Module m;
    ASSERT_EQ(WriteRegister(m, 34, 0).status, protocol::kModuleDone); // no negation
    ASSERT_EQ(WriteRegister(m, 16, 1).status, protocol::kModuleDone); // DOUT1: comparator
    // DOUT1: deactivation 500 (0x0001F4), activation 1000 (0x0003E8).
    ASSERT_EQ(WriteRegister(m, 18, 0xF4).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 19, 0x01).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 21, 0xE8).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 22, 0x03).status, protocol::kModuleDone);
    // Command 1 cannot move an output that its comparator drives; the others follow it.
    ASSERT_EQ(m.Answer(Request(1, 64, {0, 0x03, 0, 0, 0}), 0.0).status, protocol::kModuleDone);

    // DOUT1 is bit 1, and bit 0 just keeps its written 1. The comparator remembers its state: 800
    // Hz lies between the limits, so DOUT1 stays off at first, stays on after 1200 and stays off
    // again after 400. Reordering the steps would change the expected values.
    const struct {
        double hertz;
        uint8_t outputs;
    } path[] = {{800, 0x01}, {1200, 0x03}, {800, 0x03}, {400, 0x01}, {800, 0x01}};
    for (const auto& step : path) {
        m.PinFrequency(step.hertz);
        EXPECT_EQ(m.Outputs(0.0), step.outputs) << step.hertz << " Hz";
    }

    // Limits the other way round: on at or below the activation limit.
    ASSERT_EQ(WriteRegister(m, 18, 0xE8).status, protocol::kModuleDone); // deact 1000
    ASSERT_EQ(WriteRegister(m, 19, 0x03).status, protocol::kModuleDone);
    ASSERT_EQ(WriteRegister(m, 21, 0xF4).status, protocol::kModuleDone); // act 500
    ASSERT_EQ(WriteRegister(m, 22, 0x01).status, protocol::kModuleDone);
    m.PinFrequency(400);
    EXPECT_EQ(m.Outputs(0.0), 0x03);
    m.PinFrequency(1200);
    EXPECT_EQ(m.Outputs(0.0), 0x01);
}

} // namespace
