#include "config/ops/ModuleScan.h"
#include "config/ops/ScanTimeLeft.h"

#include "links/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

namespace {

// A target that names a binding of its own is read through it, never through the default one
// (a program with several buses keeps each on its own binding).
TEST(ModuleScan, IdentificationGoesThroughTheTargetsBinding) {
    fixtures::ScriptedDriver driver(data::kLinkUsb);
    fixtures::FakeModule module(driver);
    module.SetIdent("ABCDEF  1.02");
    driver.SetInit(0, 6);
    links::LinkBinding binding;
    binding.SetLibraryDirectory(fixtures::ScriptedDriver::Folder());
    uint32_t handle = 0;
    ASSERT_EQ(binding.Init(data::kLinkUsb, &handle, driver_abi::OpenCells{}), 0u);
    ASSERT_FALSE(links::DefaultLinkBinding().BoundKind());

    std::string ident;
    EXPECT_EQ(
        config::ops::ReadModuleIdent(links::LinkTarget{data::kLinkUsb, handle, 1, &binding}, ident),
        0u);
    EXPECT_EQ(ident, "ABCDEF   v.1.02");
    EXPECT_EQ(module.requests.size(), 3u);
    binding.Done(&handle);
}

// A refusal is told whole, however its low bits fall: 256 must not read as "nothing answered".
TEST(ModuleScan, RefusedBaudRateKeepsTheWholeCode) {
    for (const uint32_t refusal : {16u, 256u, 0x10000u}) {
        SCOPED_TRACE(refusal);
        fixtures::ScriptedDriver driver(data::kLinkUsb);
        fixtures::FakeModule module(driver);
        links::LinkBinding binding;
        binding.SetLibraryDirectory(fixtures::ScriptedDriver::Folder());
        uint32_t handle = 0;
        ASSERT_EQ(binding.Init(data::kLinkUsb, &handle, driver_abi::OpenCells{}), 0u);
        driver.SetSetConfigResult(refusal);

        config::ops::ScanRequest request;
        request.kind = data::kLinkUsb;
        request.handle = handle;
        request.binding = &binding;
        request.firstAddress = 1;
        request.lastAddress = 2;
        request.baudIndexes = {4};
        const config::ops::ScanResult result = config::ops::ScanModules(request);
        EXPECT_EQ(result.code, refusal);
        EXPECT_TRUE(result.hits.empty());
        EXPECT_TRUE(module.requests.empty());
        binding.Done(&handle);
    }
}

} // namespace

namespace {

// What is left: the rate tried at the mean of its attempts; a rate not tried, on a serial line,
// at what the tried one cost apart from its own line time plus the new rate's (16 byte times).
TEST(ScanTimeLeft, FromTheAttemptsSoFarAndEachRatesLineTime) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    struct Case {
        uint8_t kind;
        seconds left;
    };
    // 100 addresses at 9600 Bd, then at 600 Bd; the first attempt took 20 ms.
    const Case cases[] = {
        // 99 x 20 ms, then 100 x (20 ms - 16.7 ms + 266.7 ms)
        {data::kLinkCom, seconds(29)},
        // No frame carries the rate: 600 Bd costs what 9600 Bd did.
        {data::kLinkLan, seconds(4)},
    };
    for (const Case& c : cases) {
        config::ops::ScanRequest request;
        request.kind = c.kind;
        request.firstAddress = 0;
        request.lastAddress = 99;
        request.baudIndexes = {4, 0};
        config::ops::ScanTimeLeft clock(request);
        const auto start = config::ops::ScanTimeLeft::Clock::now();
        EXPECT_EQ(clock.Left(), std::nullopt);
        clock.Attempt(4, start);
        EXPECT_EQ(clock.Left(), std::nullopt); // nothing has ended yet
        clock.Attempt(4, start + milliseconds(20));
        EXPECT_EQ(clock.Left(), c.left) << int{c.kind};
        // At the last rate, its own attempts are what counts.
        for (int i = 2; i < 100; ++i) {
            clock.Attempt(4, start + milliseconds(20) * i);
        }
        clock.Attempt(0, start + milliseconds(2000));
        clock.Attempt(0, start + milliseconds(2300));
        EXPECT_EQ(clock.Left(), seconds(30)) << int{c.kind}; // 100 x 300 ms, this one included
    }
}

} // namespace
