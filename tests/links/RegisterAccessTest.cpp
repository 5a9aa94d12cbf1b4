/*
 * Checks RegisterRead and RegisterWrite against a fake module that stores registers and records
 * each request. The fixture opens a kind 2 link and describes it in a LinkTarget, which the calls
 * take in place of separate kind, handle and address. A write is a sequence of write request,
 * pause callback and read-back, and it ends at the first request that fails.
 */
#include "links/RegisterAccess.h"

#include "links/LinkBinding.h"

#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <array>

namespace {

class RegisterAccess : public ::testing::Test {
protected:
    void SetUp() override {
        // LinkInit stores the handle straight into the target, and TearDown closes the link
        // through the same field.
        ASSERT_EQ(links::LinkInit(2, &target.handle, driver_abi::OpenCells{}), 0u);
        target.kind = 2;
        target.address = 6;
    }
    void TearDown() override { links::LinkDone(2, &target.handle); }

    fixtures::ScriptedDriver driver{2};
    // The module is built on the driver, so it must stay declared after it.
    fixtures::FakeModule module{driver};
    links::LinkTarget target;
};

TEST_F(RegisterAccess, ReadAsksForTheRegisterAndGivesD3) {
    module.registers[63] = 0xA7;
    uint8_t value = 0;
    EXPECT_EQ(links::RegisterRead(target, 63, value), 0u);
    EXPECT_EQ(value, 0xA7);
    ASSERT_EQ(module.requests.size(), 1u);
    const fixtures::SentRequest& r = module.requests[0];
    EXPECT_EQ(r.address, 6);
    EXPECT_EQ(r.command, 102);
    EXPECT_EQ(r.index, 0);
    // The register number travels twice, in D1 and D2; the remaining bytes are zero for a read.
    EXPECT_EQ(r.d, (std::array<uint8_t, 5>{0, 63, 63, 0, 0}));
}

TEST_F(RegisterAccess, FailedReadLeavesTheValue) {
    // Request 0 fails with 13. The caller's value must then stay at 0x55 and not turn into a zero
    // that looks like a reading.
    module.FailAt(0, 13);
    uint8_t value = 0x55;
    EXPECT_EQ(links::RegisterRead(target, 1, value), 13u);
    EXPECT_EQ(value, 0x55);
}

TEST_F(RegisterAccess, WriteThenPauseThenReadBack) {
    for (const auto readBack :
         {protocol::ReadBackRequest::Zero, protocol::ReadBackRequest::WrittenValue}) {
        module.requests.clear();
        // No real count reaches 99 here, so a callback that never ran would be noticed. The
        // expected 1 places the pause after the write and before the read-back.
        size_t sentBeforePause = 99;
        const auto outcome = links::RegisterWrite(
            target, 33, 0x5C, readBack, [&] { sentBeforePause = module.requests.size(); });
        EXPECT_TRUE(outcome.Ok());
        EXPECT_EQ(sentBeforePause, 1u);
        ASSERT_EQ(module.requests.size(), 2u);
        EXPECT_EQ(module.requests[0].command, 103);
        EXPECT_EQ(module.requests[0].d, (std::array<uint8_t, 5>{0, 33, 33, 0x5C, 0x5C}));
        EXPECT_EQ(module.requests[1].command, 102);
        // The two modes differ only in what the read-back request carries in D3 and D4. The
        // register ends up as 0x5C either way.
        const uint8_t carried = readBack == protocol::ReadBackRequest::WrittenValue ? 0x5C : 0;
        EXPECT_EQ(module.requests[1].d, (std::array<uint8_t, 5>{0, 33, 33, carried, carried}));
        EXPECT_EQ(module.registers[33], 0x5C);
    }
}

TEST_F(RegisterAccess, WriteOutcomes) {
    struct Case {
        const char* name;
        std::size_t failAt; // 0 write, 1 read-back, 2 none
        bool overrideReadBack;
        uint32_t code;
        bool mismatch;
        std::size_t sent;
    };
    // In the last row 0x80 is written but register 34 reads back as 0x01. Both requests succeed,
    // so the code is 0 and only the mismatch flag makes the outcome fail.
    const Case cases[] = {
        {"write fails", 0, false, 12, false, 1},
        {"read-back fails", 1, false, 12, false, 2},
        {"read-back differs", 2, true, 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::FakeModule fresh(
            driver); // answers in place of the fixture's module for this case
        if (c.failAt < 2)
            fresh.FailAt(c.failAt, 12);
        if (c.overrideReadBack)
            fresh.ReadBackOverride(34, 0x01);
        bool paused = false;
        const auto outcome = links::RegisterWrite(target, 34, 0x80, protocol::ReadBackRequest::Zero,
                                                  [&] { paused = true; });
        EXPECT_EQ(outcome.code, c.code);
        EXPECT_EQ(outcome.mismatch, c.mismatch);
        EXPECT_FALSE(outcome.Ok());
        EXPECT_EQ(fresh.requests.size(), c.sent);
        // The pause belongs to the read-back: a failed write sends one request and must return
        // without waiting.
        EXPECT_EQ(paused, c.sent == 2);
    }
}

} // namespace
