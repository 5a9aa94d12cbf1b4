/*
 * Exercises the reading of a module's live values and status word against a scripted module, with
 * no hardware. The fixture binds a link, loads three canned answers and lets each test schedule
 * failures by send number. A test then compares what the reader returned with the requests the
 * fake module logged, so that both the result and the traffic behind it are checked. Because that
 * log keeps growing within a test, send numbers are taken relative to its size at the start of a
 * step.
 */
#include "config/ops/LiveValues.h"

#include "links/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::ops::DecimalBytes;

class LiveValues : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test reads through a link
        // that did not open.
        ASSERT_EQ(links::LinkInit(2, &target_.handle, driver_abi::OpenCells{}), 0u);
        target_.kind = 2;
        target_.address = 5;
        module_.SetLive(protocol::kCmdReadLive, protocol::kLiveFrequency, {0x39, 0x30, 0x00, 0x02});
        module_.SetLive(protocol::kCmdReadLive, protocol::kLivePeriod, {0x01, 0x00, 0x00, 0x04});
        module_.SetLive(protocol::kCmdReadLive, protocol::kLiveConverted, {0x07, 0x00, 0x80, 0x00});
    }
    void TearDown() override { links::LinkDone(2, &target_.handle); }

    // The live value indexes asked for from the Send numbered from on.
    std::vector<uint8_t> IndexesSent(std::size_t from) const {
        // EXPECT is used in the loop, so a wrong command or address is reported and the indexes
        // are still returned for comparison.
        std::vector<uint8_t> indexes;
        for (std::size_t i = from; i < module_.requests.size(); ++i) {
            const fixtures::SentRequest& request = module_.requests[i];
            EXPECT_EQ(request.command, protocol::kCmdReadLive);
            EXPECT_EQ(request.address, 5);
            indexes.push_back(request.index);
        }
        return indexes;
    }

    // The order of these members matters: module_ is built from driver_, so driver_ must be
    // declared first and is destroyed last.
    fixtures::ScriptedDriver driver_{2};
    fixtures::FakeModule module_{driver_};
    links::LinkTarget target_;
};

// One rule for every program: the values in the windows' order, the first failure ends the
// reading with its code whole, an answer lost on the way is asked again only when the caller
// allows it, and the caller hears of each read right after it.
TEST_F(LiveValues, TheFrequencyInputIsReadInOrderUpToTheFirstFailure) {
    // A refusal (44) is not repeated even with three retries allowed, while a lost answer (11) is
    // repeated only when retries is above 0. A failed value of 3 means that nothing failed.
    const struct {
        const char* name;
        std::vector<std::pair<std::size_t, uint32_t>> failures; // send index, code
        uint32_t retries;
        uint32_t code;
        std::size_t failed;
        std::vector<uint8_t> sent;
    } rows[] = {
        {"all read", {}, 0, 0, 3, {0, 1, 2}},
        {"converted refused", {{2, 44}}, 3, 44, 2, {0, 1, 2}},
        {"period lost", {{1, 11}}, 0, 11, 1, {0, 1}},
        {"period lost, asked again", {{1, 11}}, 1, 0, 3, {0, 1, 1, 2}},
        {"code past 255", {{0, 300}}, 2, 300, 0, {0}},
    };
    for (const auto& row : rows) {
        // Failures go by the number of the Send: this row's count from here.
        const std::size_t base = module_.requests.size();
        for (const auto& [send, code] : row.failures) {
            module_.FailAt(base + send, code);
        }
        std::vector<std::string> heard;
        // The callback notes value:code@sends, with the sends counted at the moment of the call. A
        // callback held back until the end would show too high a count for the earlier values.
        const config::ops::FrequencyReading reading = config::ops::ReadFrequencyInput(
            target_, row.retries, [&](std::size_t value, uint32_t code, const DecimalBytes&) {
                heard.push_back(std::to_string(value) + ":" + std::to_string(code) + "@" +
                                std::to_string(module_.requests.size() - base));
            });
        EXPECT_EQ(reading.code, row.code) << row.name;
        EXPECT_EQ(reading.failed, row.failed) << row.name;
        EXPECT_EQ(IndexesSent(base), row.sent) << row.name;
        for (std::size_t i = 0; i < config::ops::kFrequencyValues; ++i) {
            EXPECT_EQ(reading.values[i].has_value(), i < row.failed) << row.name << " " << i;
        }
        // A failed read is heard too, hence failed + 1, capped at the three values. For "period
        // lost" that is 2 calls, the last being "1:11@2"; with one retry it is 3 calls, ending in
        // "2:0@4".
        ASSERT_EQ(heard.size(), std::min<std::size_t>(row.failed + 1, 3)) << row.name;
        EXPECT_EQ(heard.back(), std::to_string(std::min<std::size_t>(row.failed, 2)) + ":" +
                                    std::to_string(row.code) + "@" +
                                    std::to_string(row.sent.size()))
            << row.name;
    }
    const config::ops::FrequencyReading reading = config::ops::ReadFrequencyInput(target_);
    ASSERT_TRUE(reading.Complete());
    EXPECT_EQ(*reading.values[0], (DecimalBytes{0x39, 0x30, 0x00, 0x02}));
    EXPECT_EQ(*reading.values[2], (DecimalBytes{0x07, 0x00, 0x80, 0x00}));
}

TEST_F(LiveValues, TheStatusWordIsD1ToD4LowByteFirst) {
    module_.SetLive(protocol::kCmdReadStatus, 0, {0x01, 0x02, 0x03, 0x84});
    uint32_t word = 0;
    EXPECT_EQ(config::ops::ReadStatusWord(target_, word), 0u);
    EXPECT_EQ(word, 0x84030201u);
    ASSERT_EQ(module_.requests.size(), 1u);
    EXPECT_EQ(module_.requests[0].command, protocol::kCmdReadStatus);

    // The next send gets the number requests.size(), here 1. The word still holds 0x84030201 from
    // the first read, so the zero below shows that a failed read clears it.
    module_.FailAt(module_.requests.size(), 12);
    EXPECT_EQ(config::ops::ReadStatusWord(target_, word), 12u);
    EXPECT_EQ(word, 0u);
}

} // namespace
