/*
 * Checks the part of the simulator that decides, request by request, which fault an answer gets,
 * if any. Rates are read from text, put into options and given to an injector, whose successive
 * results are compared with exact sequences or with expected frequencies.
 */
#include "sim/FaultInjector.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using sim::Fault;

// Each call to Next moves the injector on by one request, so a second Draw from the same injector
// continues where the first ended.
std::vector<Fault> Draw(sim::FaultInjector& injector, int count) {
    std::vector<Fault> faults;
    for (int i = 0; i < count; ++i) {
        faults.push_back(injector.Next());
    }
    return faults;
}

TEST(FaultInjector, ParsesRates) {
    const struct {
        const char* text;
        bool ok;
        double probability;
        uint32_t everyNth;
    } cases[] = {
        {"0.05", true, 0.05, 0}, {"1", true, 1.0, 0},       {"0", true, 0.0, 0},
        {".5", true, 0.5, 0},    {"every:20", true, 0, 20}, {"every:0", false, 0, 0},
        {"every:", false, 0, 0}, {"1.5", false, 0, 0},      {"-0.1", false, 0, 0},
        {"5%", false, 0, 0},     {"", false, 0, 0},         {"every:x", false, 0, 0},
    };
    for (const auto& c : cases) {
        const std::optional<sim::FaultRate> rate = sim::ParseFaultRate(c.text);
        ASSERT_EQ(rate.has_value(), c.ok) << c.text;
        if (rate) {
            EXPECT_DOUBLE_EQ(rate->probability, c.probability) << c.text;
            EXPECT_EQ(rate->everyNth, c.everyNth) << c.text;
        }
    }
}

TEST(FaultInjector, EveryNthCountsRequestsAndFirstKindWins) {
    sim::FaultOptions options;
    options.badCrc.everyNth = 2;
    options.drop.everyNth = 3;
    sim::FaultInjector injector(options);
    // Bad CRC is due at requests 2, 4 and 6, drop at 3 and 6. At request 6 both are due and drop
    // wins, although badCrc was set first above: the order of the kinds decides.
    EXPECT_EQ(Draw(injector, 6), (std::vector<Fault>{Fault::None, Fault::BadCrc, Fault::Drop,
                                                     Fault::BadCrc, Fault::None, Fault::Drop}));
}

TEST(FaultInjector, ProbabilitiesAreReproducibleBySeed) {
    sim::FaultOptions options = sim::UniformFaults({0.01, 0});
    options.seed = 42;
    sim::FaultInjector a(options);
    sim::FaultInjector b(options);
    const std::vector<Fault> first = Draw(a, 20000);
    EXPECT_EQ(first, Draw(b, 20000));

    std::array<int, 6> counts{};
    for (Fault f : first) {
        ++counts[static_cast<std::size_t>(f)];
    }
    // Starts at 1 to pass over Fault::None. At 0.01, 20000 requests give about 200 faults of each
    // kind, so the bounds of 100 and 320 leave ample room for chance.
    for (std::size_t kind = 1; kind < counts.size(); ++kind) {
        EXPECT_GT(counts[kind], 100) << sim::FaultName(static_cast<Fault>(kind));
        EXPECT_LT(counts[kind], 320) << sim::FaultName(static_cast<Fault>(kind));
    }

    options.seed = 43;
    sim::FaultInjector c(options);
    EXPECT_NE(first, Draw(c, 20000));
}

TEST(FaultInjector, NoOptionsNoFaults) {
    sim::FaultInjector injector;
    for (Fault f : Draw(injector, 1000)) {
        ASSERT_EQ(f, Fault::None);
    }
}

} // namespace
