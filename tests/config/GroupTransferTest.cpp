/*
 * Runs group reads and writes over a scripted driver with a fake module behind it, then checks the
 * result, the requests sent and the registers. A read sends one request per step; a write sends
 * two, the write and its read-back. So in a write, requests 2n and 2n+1 belong to step n, counted
 * from 0 as in the result's step.
 */
#include "config/ops/GroupTransfer.h"

#include "links/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using config::ops::TransferResult;

// The driver is declared before the module, which is built on it. Each test gets a new pair and an
// open link of kind 2 to address 5.
class GroupTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(links::LinkInit(2, &target_.handle, driver_abi::OpenCells{}), 0u);
        target_.kind = 2;
        target_.address = 5;
    }
    void TearDown() override { links::LinkDone(2, &target_.handle); }

    // Progress figures and pauses, each with the number of requests sent before it.
    config::ops::TransferCallbacks Tracing() {
        return {[this](int percent) { Trace(std::to_string(percent) + "%"); },
                [this] { Trace("pause"); }};
    }
    // An event such as "pause@1" came after the first request and before the second, so the trace
    // shows the order of pauses and requests without a clock.
    void Trace(const std::string& event) {
        trace_.push_back(event + "@" + std::to_string(module_.requests.size()));
    }

    fixtures::ScriptedDriver driver_{2};
    fixtures::FakeModule module_{driver_};
    links::LinkTarget target_;
    std::vector<std::string> trace_;
};

// A write pauses between a step's write and its read-back, and reports progress after the
// read-back. The address plan has no pause after its last step, while the digital one pauses there
// too and ends at 75%.
TEST_F(GroupTransfer, PacingFollowsThePlan) {
    const struct {
        const config::model::TransferPlan* plan;
        bool write;
        std::vector<std::string> trace;
    } rows[] = {
        {&config::model::AddressPlan(), false, {"0%@0", "50%@1", "pause@1", "100%@2"}},
        {&config::model::AddressPlan(),
         true,
         {"0%@0", "pause@1", "50%@2", "pause@2", "pause@3", "100%@4"}},
        {&config::model::DigitalIoPlan(),
         false,
         {"0%@0", "8%@1", "pause@1", "41%@2", "pause@2", "75%@3", "pause@3"}},
        {&config::model::DigitalIoPlan(),
         true,
         {"0%@0", "pause@1", "8%@2", "pause@2", "pause@3", "41%@4", "pause@4", "pause@5", "75%@6",
          "pause@6"}},
    };
    for (const auto& row : rows) {
        // The rows share one module, so the counts must start from zero again.
        trace_.clear();
        module_.requests.clear();
        data::ConfigImage image = data::DefaultImage();
        const TransferResult result =
            row.write ? config::ops::WriteGroup(target_, *row.plan, image, Tracing())
                      : config::ops::ReadGroup(target_, *row.plan, image, Tracing());
        EXPECT_TRUE(result.Ok());
        // After full success the step equals the number of steps, one past the last index.
        EXPECT_EQ(result.step, row.plan->steps.size());
        EXPECT_EQ(trace_, row.trace) << (row.write ? "write" : "read");
    }
}

TEST_F(GroupTransfer, FrequencyWriteRunsBackToBackAndCarriesTheValueInItsReadBack) {
    data::ConfigImage image = data::DefaultImage();
    // 1000 is 0x03E8: low byte 0xE8 for register 2, high byte 0x03 for register 3.
    image.K1 = 1000;
    const TransferResult result =
        config::ops::WriteGroup(target_, config::model::FrequencyPlan(), image, Tracing());
    EXPECT_TRUE(result.Ok());
    // 26 steps, two requests each.
    ASSERT_EQ(module_.requests.size(), 52u);
    for (const std::string& event : trace_) {
        EXPECT_EQ(event.find("pause"), std::string::npos) << event;
    }
    EXPECT_EQ(trace_.back(), "100%@52");
    // Step 2: K1's low byte to register 2, read back with the value in D3 and D4.
    EXPECT_EQ(module_.requests[2].d, (std::array<uint8_t, 5>{0, 2, 2, 0xE8, 0xE8}));
    EXPECT_EQ(module_.requests[3].command, 102);
    EXPECT_EQ(module_.requests[3].d, (std::array<uint8_t, 5>{0, 2, 2, 0xE8, 0xE8}));
    EXPECT_EQ(module_.registers[3], 0x03);
}

// The limit whose third byte failed keeps its old value; the fields before it are new.
TEST_F(GroupTransfer, ReadStopsAtTheFailureWithTheFieldsCompletedSoFar) {
    module_.registers[0] = 2;
    module_.registers[2] = 0x34;
    module_.registers[3] = 0x12;
    module_.registers[10] = 0x56;
    module_.registers[11] = 0x34;
    module_.FailAt(8, 13); // step 9: register 12
    data::ConfigImage image = data::DefaultImage();
    // A marker value: had the bytes 0x56 and 0x34 been stored before the third arrived, 77 would
    // be gone.
    image.DeactLimit[0] = 77;
    const TransferResult result =
        config::ops::ReadGroup(target_, config::model::FrequencyPlan(), image);
    EXPECT_EQ(result.code, 13u);
    EXPECT_FALSE(result.mismatch);
    // Index 8 is the ninth step, and its failed request is counted among the nine sent.
    EXPECT_EQ(result.step, 8u);
    EXPECT_EQ(image.FreqRange, 2);
    EXPECT_EQ(image.K1, 0x1234);
    EXPECT_EQ(image.DeactLimit[0], 77u);
    EXPECT_EQ(module_.requests.size(), 9u);
}

TEST_F(GroupTransfer, MismatchIsItsOwnFlagAndStopsTheWrite) {
    module_.ReadBackOverride(33, 0x00);
    data::ConfigImage image = data::DefaultImage();
    const TransferResult result =
        config::ops::WriteGroup(target_, config::model::DigitalIoPlan(), image);
    // The link itself worked, so the code stays 0 and just the flag tells of the difference; Ok()
    // has to look at both.
    EXPECT_EQ(result.code, 0u);
    EXPECT_TRUE(result.mismatch);
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(result.step, 1u);
    EXPECT_EQ(module_.requests.size(), 4u); // 34 is neither written nor read
}

TEST_F(GroupTransfer, FailedWriteSendsNoReadBack) {
    module_.FailAt(0, 12);
    const TransferResult result =
        config::ops::WriteGroup(target_, config::model::AddressPlan(), data::DefaultImage());
    EXPECT_EQ(result.code, 12u);
    EXPECT_EQ(result.step, 0u);
    // The failed write is the one request; a read-back would have made it two.
    EXPECT_EQ(module_.requests.size(), 1u);
}

TEST_F(GroupTransfer, WholeConfigurationRoundTrip) {
    data::ConfigImage written = data::DefaultImage();
    written.K2 = 999;
    written.ActLimit[2] = 8388607;
    written.DoutInitial = 0x81;
    written.Address = 9;
    ASSERT_TRUE(config::ops::WriteSettings(target_, written,
                                           {config::model::FindSetting("k2"),
                                            config::model::FindSetting("dout2_activation"),
                                            config::model::FindSetting("dout_initial"),
                                            config::model::FindSetting("address")})
                    .Ok());
    // Seven registers, each written and read back: two for k2, three for the limit, one each for
    // dout_initial and the address.
    EXPECT_EQ(module_.requests.size(), 2u * 7u);
    data::ConfigImage read{};
    read.DinNegation = 0xFFFF0000;
    const TransferResult result = config::ops::ReadConfiguration(target_, read);
    EXPECT_TRUE(result.Ok());
    // The steps of the three plans together: 26 frequency, 3 digital and 2 address.
    EXPECT_EQ(result.step, 31u);
    EXPECT_EQ(read.K2, 999);
    EXPECT_EQ(read.ActLimit[2], 8388607u);
    EXPECT_EQ(read.DoutInitial, 0x81u);
    EXPECT_EQ(read.Address, 9);
    EXPECT_EQ(read.K1, 0); // never written: the fake module's registers start at 0
    // The upper 16 bits set before the read must survive it.
    EXPECT_EQ(read.DinNegation, 0xFFFF0000u);
}

} // namespace
