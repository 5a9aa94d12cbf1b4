/*
 * Checks how ModuleTransaction packs a command into a transfer block and turns the driver's reply
 * into one result byte and five data bytes. The fixture opens a kind 4 link on a scripted driver;
 * a test scripts the reply if it needs one and calls Run, which sends known bytes and returns what
 * became of them. Failure clears the bytes, whereas a zero handle leaves everything as it was.
 */
#include "links/ModuleTransaction.h"

#include "tests/fixtures/ScriptedDriver.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// The five data bytes serve as both input and output of a transaction, so one object shows what
// was sent and what came back.
struct Bytes {
    uint8_t d0, d1, d2, d3, d4;
};

class Transaction : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(links::LinkInit(4, &handle, driver_abi::OpenCells{}), 0u); }
    void TearDown() override { links::LinkDone(4, &handle); }

    // One transaction with D0-D4 = 1, 2, 3, 4, 5 and the result preset to presetResult.
    Bytes Run(uint8_t command, uint8_t& result, uint32_t onHandle) {
        Bytes d{1, 2, 3, 4, 5};
        links::TransferBlock answer{};
        // Address 9 and index 2 are fixed here and show up as cells 0 and 2 of the request.
        links::ModuleTransaction(4, onHandle, 9, command, 2, d.d0, d.d1, d.d2, d.d3, d.d4, result,
                                 answer);
        return d;
    }

    fixtures::ScriptedDriver driver{4};
    uint32_t handle = 0;
};

TEST_F(Transaction, RequestCarriesAddressCommandIndexAndBytes) {
    links::TransferBlock seen{};
    // The filler makes a cell that was never copied differ from the zeros expected after the
    // eighth.
    seen.fill(0xDEAD);
    driver.OnSend([&](const uint32_t* request, uint32_t*, uint32_t*, uint32_t* result) {
        std::copy(request, request + seen.size(), seen.begin());
        *result = 0;
        return 0u;
    });
    uint8_t result = 0;
    Run(protocol::kCmdRegisterWrite, result, handle);
    const std::array<uint32_t, 8> expected{9, protocol::kCmdRegisterWrite, 2, 1, 2, 3, 4, 5};
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], i < 8 ? expected[i] : 0u) << "cell " << i;
    EXPECT_EQ(driver.Calls("Send").at(0).handle, handle);
}

TEST_F(Transaction, AnswerBytesAreTheLowBitsOfStatusAndAnswerCells) {
    // Cells are wider than bytes, and the extra bits here must be dropped: status 0x1FE gives D0 =
    // 0xFE, answer cell 0 of 0x141 gives D1 = 0x41, and 0xFF04 in cell 3 gives D4 = 4.
    driver.OnSend([](const uint32_t*, uint32_t* answer, uint32_t* status, uint32_t* result) {
        answer[0] = 0x141;
        answer[1] = 2;
        answer[2] = 3;
        answer[3] = 0xFF04;
        *status = 0x1FE;
        *result = 0;
        return 0u;
    });
    // The preset is non-zero, so a 0 afterwards proves that success is written and not just left
    // over.
    uint8_t result = 77;
    const Bytes d = Run(protocol::kCmdReadLive, result, handle);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.d0, 0xFE);
    EXPECT_EQ(d.d1, 0x41);
    EXPECT_EQ(d.d2, 2);
    EXPECT_EQ(d.d3, 3);
    EXPECT_EQ(d.d4, 4);
}

TEST_F(Transaction, FailureGivesLowEightBitsAndClearsTheBytes) {
    // A non-zero return wins over the result cell, and the winner is cut to 8 bits. 0x105 becomes
    // 5, while 256 and 512 would become 0 and are reported as 255.
    const struct {
        uint32_t returned, resultCell;
        uint8_t expected;
    } cases[] = {
        {5, 0, 5},           // a non-zero return replaces a result cell of 0
        {7, 3, 7},           // and one that disagrees
        {0, 0x105, 5},       // low 8 bits
        {0x105, 0x105, 5},   //
        {0, 256, 255},       // low 8 bits 0 must not read as success
        {512, 0, 255},       //
        {0, 0xFFFFFFFF, 255} //
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.returned << "/" << c.resultCell);
        driver.OnSend([&](const uint32_t*, uint32_t* answer, uint32_t* status, uint32_t* result) {
            // The reply is filled with non-zero data, so zero bytes afterwards can only come from
            // clearing on failure.
            answer[0] = answer[1] = answer[2] = answer[3] = 0x11;
            *status = 0x22;
            *result = c.resultCell;
            return c.returned;
        });
        uint8_t result = 0;
        const Bytes d = Run(protocol::kCmdReadStatus, result, handle);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(d.d0 | d.d1 | d.d2 | d.d3 | d.d4, 0);
    }
}

TEST_F(Transaction, HandleZeroSendsNothingAndKeepsResultAndBytes) {
    // Two presets are needed: 0 alone could not tell an untouched result from one set to success.
    for (const uint8_t preset : {0, 42}) {
        uint8_t result = preset;
        const Bytes d = Run(protocol::kCmdReadLive, result, 0);
        EXPECT_EQ(result, preset);
        EXPECT_EQ(d.d0, 1);
        EXPECT_EQ(d.d4, 5);
    }
    EXPECT_TRUE(driver.Calls("Send").empty());
}

TEST_F(Transaction, NothingBoundGivesTen) {
    links::LinkDone(4, &handle);
    uint8_t result = 0;
    // Handle 1 gets past the check for a zero handle, so the missing binding is what fails. Here
    // the bytes are cleared, unlike in the zero handle case.
    const Bytes d = Run(protocol::kCmdReadLive, result, 1);
    EXPECT_EQ(result, 10);
    EXPECT_EQ(d.d0 | d.d1 | d.d2 | d.d3 | d.d4, 0);
}

} // namespace
