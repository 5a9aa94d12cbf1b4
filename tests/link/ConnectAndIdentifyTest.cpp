/*
 * Opens a LAN link on a scripted driver, identifies the module behind it, and checks what reached
 * the driver and the module. The successful run goes through Init, SetConfig and three
 * identification reads; a table of faults then checks which step and code are reported and whether
 * the link was closed again. The first two tests name no binding and end their links with
 * LinkDone, while the last one opens on a binding of its own and sends the first module request
 * itself.
 */
#include "link/ConnectAndIdentify.h"

#include "protocol/ModuleCommands.h"

#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "tests/fixtures/ConnectFault.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Observed = std::vector<std::pair<ConnectStep, uint32_t>>;

// The values differ so that each can be recognised where it arrives: params[1] and params[2] in
// the Init cells of the same index, baudRate and timing as the first two SetConfig arguments,
// address in the module requests.
ConnectRequest LanRequest() {
    ConnectRequest request;
    request.kind = kLinkLan;
    request.address = 3;
    request.baudRate = 19200;
    request.timing = 7;
    request.params[1] = 5000;
    request.params[2] = 250;
    request.ipAddress = "127.0.0.1";
    return request;
}

// Init with the cells built at the call, SetConfig, three identification reads with D0 carried
// from one answer into the next request.
TEST(ConnectAndIdentify, CallsInOrderAndJoinsTheIdentification) {
    ScriptedDriver driver(kLinkLan);
    FakeModule module(driver);
    module.SetIdent("ABCDEF  1.02");
    driver.SetInit(0, 4);
    Observed observed;
    uint32_t handle = 0;
    const ConnectResult result =
        ConnectAndIdentify(LanRequest(), handle, [&](ConnectStep step, uint32_t code) {
            // Called after successful steps too, with code 0, and once for each identification
            // read, so a full run leaves five entries.
            observed.emplace_back(step, code);
        });
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(handle, 4u);
    // The joined text equals the first eight characters of the module's text, then " v.", then the
    // last four: "ABCDEF  " and "1.02" give "ABCDEF   v.1.02".
    EXPECT_EQ(result.identBytes, "ABCDEF   v.1.02");
    const Observed expected = {{ConnectStep::Init, 0},
                               {ConnectStep::SetConfig, 0},
                               {ConnectStep::Identify, 0},
                               {ConnectStep::Identify, 0},
                               {ConnectStep::Identify, 0}};
    EXPECT_EQ(observed, expected);
    const auto inits = driver.Calls("Init");
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_STREQ(inits[0].text, "127.0.0.1");
    EXPECT_EQ(inits[0].cells[1], 5000);
    EXPECT_EQ(inits[0].cells[2], 250);
    const auto configs = driver.Calls("SetConfig");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].args[0], 19200u);
    EXPECT_EQ(configs[0].args[1], 7u);
    EXPECT_EQ(configs[0].args[2], 2u);
    ASSERT_EQ(module.requests.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(module.requests[i].address, 3);
        EXPECT_EQ(module.requests[i].command, protocol::kCmdIdentRead);
        EXPECT_EQ(module.requests[i].index, i);
    }
    // Success leaves the link open for the caller, so the test has to close it itself.
    LinkDone(kLinkLan, &handle);
}

// A link counts as open only once Init has given a handle. Faults before that point expect no
// Done, and faults after it expect exactly one.
TEST(ConnectAndIdentify, AFailureAfterInitClosesTheLink) {
    using Fault = ConnectFault;
    const struct {
        Fault fault;
        ConnectStep step;
        uint32_t code;
        // Needed because Init can report code 0 and still give no handle; the code alone would
        // then look like success.
        bool noHandle;
        size_t dones;
    } rows[] = {
        {Fault::Init, ConnectStep::Init, 5, false, 0},
        {Fault::NoHandle, ConnectStep::Init, 0, true, 0},
        {Fault::SetConfig, ConnectStep::SetConfig, 6, false, 1},
        {Fault::SecondIdentification, ConnectStep::Identify, 7, false, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        ScriptedDriver driver(kLinkLan);
        FakeModule module(driver);
        ScriptConnectFault(driver, module, row.fault);
        uint32_t handle = 0;
        const ConnectResult result = ConnectAndIdentify(LanRequest(), handle);
        EXPECT_FALSE(result.Ok());
        EXPECT_EQ(result.step, row.step);
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.noHandle, row.noHandle);
        EXPECT_EQ(driver.Calls("Done").size(), row.dones);
        if (row.fault == Fault::NoHandle) {
            EXPECT_TRUE(driver.Calls("SetConfig").empty());
        }
        // Where ConnectAndIdentify made no Done call, the test ends the link here. The Done count
        // was compared above, so this call cannot disturb it.
        if (row.dones == 0) {
            LinkDone(kLinkLan, &handle);
        }
    }
    EXPECT_EQ(NoHandleText(kLinkLan), "knihovna LKN1418.DLL nevrátila číslo připojení");
}

// The open without the identification, for a link that serves several modules: on a binding
// of its own, nothing sent to a module, the link left open.
TEST(ConnectAndIdentify, ConnectLinkOpensOnTheGivenBindingOnly) {
    ScriptedDriver driver(kLinkLan);
    FakeModule module(driver);
    driver.SetInit(0, 4);
    LinkBinding binding;
    binding.SetLibraryDirectory(ScriptedDriver::Folder());
    uint32_t handle = 0;
    const ConnectResult result = ConnectLink(LanRequest(), handle, {}, &binding);
    EXPECT_TRUE(result.Ok());
    // The step names the last one reached, also on success, so it tells nothing about failure
    // without Ok().
    EXPECT_EQ(result.step, ConnectStep::SetConfig);
    EXPECT_EQ(handle, 4u);
    EXPECT_EQ(driver.Calls("SetConfig").size(), 1u);
    EXPECT_TRUE(module.requests.empty());
    EXPECT_TRUE(driver.Calls("Done").empty());
    EXPECT_FALSE(DefaultLinkBinding().BoundKind());

    uint8_t d0 = 0, d1 = 63, d2 = 63, d3 = 0, d4 = 0, code = 0;
    TransferBlock answer{};
    // The target carries kind, handle, module address and binding together; its address 3 is what
    // the module sees in the request.
    ModuleTransaction(LinkTarget{kLinkLan, handle, 3, &binding}, protocol::kCmdRegisterRead, 0, d0,
                      d1, d2, d3, d4, code, answer);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(module.requests.size(), 1u);
    EXPECT_EQ(module.requests[0].address, 3);
    binding.Done(&handle);
}

} // namespace
