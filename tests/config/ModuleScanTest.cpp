#include "config/ops/ModuleScan.h"

#include "link/LinkBinding.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

namespace {

// A target that names a binding of its own is read through it, never through the default one
// (a program with several buses keeps each on its own binding).
TEST(ModuleScan, IdentificationGoesThroughTheTargetsBinding) {
    ScriptedDriver driver(kLinkUsb);
    FakeModule module(driver);
    module.SetIdent("ABCDEF  1.02");
    driver.SetInit(0, 6);
    LinkBinding binding;
    binding.SetLibraryDirectory(ScriptedDriver::Folder());
    uint32_t handle = 0;
    ASSERT_EQ(binding.Init(kLinkUsb, &handle, driver_abi::OpenCells{}), 0u);
    ASSERT_FALSE(DefaultLinkBinding().BoundKind());

    std::string ident;
    EXPECT_EQ(config::ops::ReadModuleIdent(LinkTarget{kLinkUsb, handle, 1, &binding}, ident), 0);
    EXPECT_EQ(ident, "ABCDEF   v.1.02");
    EXPECT_EQ(module.requests.size(), 3u);
    binding.Done(&handle);
}

} // namespace
