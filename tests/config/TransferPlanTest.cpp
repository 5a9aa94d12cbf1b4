/*
 * Pins down the transfer plans as data: which registers are visited and in what order, the
 * progress percentage attached to each step, when to pause, and what the read-back request
 * carries. Two helpers flatten a plan's steps into plain integer lists, so one comparison covers
 * the number, order and content of the steps. The fixed dialog plans come first, then the whole
 * configuration and plans built from chosen settings.
 */
#include "config/model/TransferPlan.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using config::model::TransferPlan;

// Keeps the order of the steps and any repeats, so a plan with the right registers in the wrong
// order still fails.
std::vector<int> Registers(const TransferPlan& plan) {
    std::vector<int> registers;
    for (const auto& step : plan.steps) {
        registers.push_back(step.Register());
    }
    return registers;
}

std::vector<int> Percents(const TransferPlan& plan) {
    std::vector<int> percents;
    for (const auto& step : plan.steps) {
        percents.push_back(step.percent);
    }
    return percents;
}

TEST(TransferPlan, AddressDialog) {
    const TransferPlan& plan = config::model::AddressPlan();
    EXPECT_EQ(Registers(plan), (std::vector<int>{63, 62}));
    EXPECT_EQ(Percents(plan), (std::vector<int>{50, 100}));
    EXPECT_EQ(plan.pause, config::model::Pause::BetweenTransactions);
    EXPECT_EQ(plan.readBack, protocol::ReadBackRequest::Zero);
}

TEST(TransferPlan, DigitalIoDialog) {
    const TransferPlan& plan = config::model::DigitalIoPlan();
    EXPECT_EQ(Registers(plan), (std::vector<int>{32, 33, 34}));
    // Unlike the other plans here, the last step stands at 75, not 100.
    EXPECT_EQ(Percents(plan), (std::vector<int>{8, 41, 75}));
    EXPECT_EQ(plan.pause, config::model::Pause::AlsoAfterLast);
    EXPECT_EQ(plan.readBack, protocol::ReadBackRequest::Zero);
}

TEST(TransferPlan, FrequencyDialog) {
    const TransferPlan& plan = config::model::FrequencyPlan();
    EXPECT_EQ(Registers(plan),
              (std::vector<int>{0,  2,  3,  5,  6,  8,  10, 11, 12, 13, 14, 15, 16,
                                18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31}));
    // With 26 steps the percentages are n * 100 / 26 rounded down: step 1 gives 3, step 7 gives
    // 26, step 13 gives 50.
    EXPECT_EQ(Percents(plan),
              (std::vector<int>{3,  7,  11, 15, 19, 23, 26, 30, 34, 38, 42, 46, 50,
                                53, 57, 61, 65, 69, 73, 76, 80, 84, 88, 92, 96, 100}));
    EXPECT_EQ(plan.pause, config::model::Pause::Never);
    EXPECT_EQ(plan.readBack, protocol::ReadBackRequest::WrittenValue);
}

TEST(TransferPlan, WholeConfigurationTakesEveryRegisterOnceAddressLast) {
    const TransferPlan& plan = config::model::WholeConfigurationPlan();
    const std::vector<int> registers = Registers(plan);
    // A set drops repeats, so equal sizes mean that no register occurs twice.
    EXPECT_EQ(std::set<int>(registers.begin(), registers.end()).size(), registers.size());
    // Must stop the test on failure, since the indexes 29 and 30 below need 31 entries.
    ASSERT_EQ(registers.size(), 31u);
    EXPECT_EQ(registers[29], 63);
    EXPECT_EQ(registers[30], 62);
    EXPECT_EQ(plan.steps.back().percent, 100);
    EXPECT_EQ(plan.pause, config::model::Pause::Never);
}

TEST(TransferPlan, ChosenSettingsInTheirOrder) {
    const TransferPlan plan = config::model::PlanFor(
        {config::model::FindSetting("dout1_activation"), config::model::FindSetting("baud")});
    // Two settings yield four steps, so one setting can span several registers; the percentages
    // are shared out over steps, 100 / 4 = 25 apiece.
    EXPECT_EQ(Registers(plan), (std::vector<int>{21, 22, 23, 62}));
    EXPECT_EQ(Percents(plan), (std::vector<int>{25, 50, 75, 100}));
    EXPECT_TRUE(config::model::PlanFor({}).steps.empty());
}

} // namespace
