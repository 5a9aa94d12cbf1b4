#include "config/ops/ModuleScan.h"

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
