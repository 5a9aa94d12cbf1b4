/*
 * Opens a LAN link through a Session on a scripted driver, identifies the module, and checks the
 * calls made, the results reported and the state the session is left in. The successful run
 * expects Init, SetConfig and three identification reads, then closes the session explicitly. The
 * fault table checks step, code and text, and that the session is closed on return. The last test
 * only opens the link, on the session's own binding, and then uses the session's target for a
 * register read.
 */
#include "links/ConnectAndIdentify.h"

#include "protocol/ModuleCommands.h"

#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/Session.h"
#include "tests/fixtures/ConnectFault.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Observed = std::vector<std::pair<links::ConnectStep, uint32_t>>;

// Init with the cells built at the call, SetConfig, three identification reads with D0 carried
// from one answer into the next request.
TEST(ConnectAndIdentify, CallsInOrderAndJoinsTheIdentification) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    module.SetIdent("ABCDEF  1.02");
    driver.SetInit(0, 4);
    Observed observed;
    // This session works on the default binding handed to it, unlike one constructed without
    // arguments, which the last test uses.
    links::Session session(links::DefaultLinkBinding());
    const links::ConnectResult result =
        links::ConnectAndIdentify(session, fixtures::LanConnectRequest(),
                                  [&](links::ConnectStep step, const links::Result& call) {
                                      // The observer gets a whole Result, so code and text are
                                      // both checked at each step. Successful steps carry a text
                                      // as well.
                                      observed.emplace_back(step, call.code);
                                      EXPECT_EQ(call.text, "v pořádku");
                                  });
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(session.Handle(), 4u);
    // Three reads deliver the twelve characters; the expected text keeps the first eight, puts "
    // v." after them and ends with the last four, "1.02".
    EXPECT_EQ(result.identBytes, "ABCDEF   v.1.02");
    const Observed expected = {{links::ConnectStep::Init, 0},
                               {links::ConnectStep::SetConfig, 0},
                               {links::ConnectStep::Identify, 0},
                               {links::ConnectStep::Identify, 0},
                               {links::ConnectStep::Identify, 0}};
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
    // Fatal on a mismatch, because the loop below indexes three entries.
    ASSERT_EQ(module.requests.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(module.requests[i].address, 3);
        EXPECT_EQ(module.requests[i].command, protocol::kCmdIdentRead);
        EXPECT_EQ(module.requests[i].index, i);
    }
    // D0 of each answer goes out again in the next request.
    EXPECT_EQ(module.requests[0].d[0], 0);
    // A successful identification leaves the session open. Closing it here, before the count,
    // shows that Close sends one Done to the driver.
    session.Close();
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
}

// Faults up to a missing handle expect no Done, since there is no link to close; later ones expect
// one. Each row gets its own driver and module, so its counts start from nothing.
TEST(ConnectAndIdentify, AFailureAfterInitClosesTheLink) {
    using Fault = fixtures::ConnectFault;
    const struct {
        Fault fault;
        links::ConnectStep step;
        uint32_t code;
        // Driver codes give a numbered text, such as code 5 with "chyba č. 5". The row without a
        // handle instead expects kResultNotBound and a text naming the library.
        std::string text;
        size_t dones;
    } rows[] = {
        {Fault::Init, links::ConnectStep::Init, 5, "chyba č. 5", 0},
        // One place decides the text of a link without a handle, for every program.
        {Fault::NoHandle, links::ConnectStep::Init, links::kResultNotBound,
         "knihovna LKN1418.DLL nevrátila číslo připojení", 0},
        {Fault::SetConfig, links::ConnectStep::SetConfig, 6, "chyba č. 6", 1},
        {Fault::SecondIdentification, links::ConnectStep::Identify, 7, "chyba č. 7", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        fixtures::ScriptedDriver driver(data::kLinkLan);
        fixtures::FakeModule module(driver);
        fixtures::ScriptConnectFault(driver, module, row.fault);
        {
            // The inner block ends the session's life before the Done calls are counted.
            links::Session session(links::DefaultLinkBinding());
            const links::ConnectResult result =
                links::ConnectAndIdentify(session, fixtures::LanConnectRequest());
            EXPECT_FALSE(result.Ok());
            EXPECT_EQ(result.step, row.step);
            EXPECT_EQ(result.result.code, row.code);
            EXPECT_EQ(result.result.text, row.text);
            // Checked while the session still exists, so it is ConnectAndIdentify that has closed
            // it, not the end of the scope.
            EXPECT_FALSE(session.IsOpen());
        }
        // Counted after the session is gone: a value of 1 also shows that its destruction did not
        // send a second Done for a link already closed.
        EXPECT_EQ(driver.Calls("Done").size(), row.dones);
        if (row.fault == Fault::NoHandle) {
            // Without a handle there is no link to configure, so the sequence must stop before
            // SetConfig.
            EXPECT_TRUE(driver.Calls("SetConfig").empty());
        }
    }
}

// The open without the identification, for a link that serves several modules: on a binding
// of its own, nothing sent to a module, the link left open.
TEST(ConnectAndIdentify, ConnectLinkOpensOnTheGivenBindingOnly) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    driver.SetInit(0, 4);
    links::Session session; // a binding of its own
    const links::ConnectResult result = links::ConnectLink(session, fixtures::LanConnectRequest());
    EXPECT_TRUE(result.Ok());
    // With Ok() true, SetConfig here means the last step done, not a step that failed.
    EXPECT_EQ(result.step, links::ConnectStep::SetConfig);
    const uint32_t handle = session.Handle();
    EXPECT_EQ(handle, 4u);
    EXPECT_EQ(driver.Calls("SetConfig").size(), 1u);
    EXPECT_TRUE(module.requests.empty());
    EXPECT_TRUE(driver.Calls("Done").empty());
    // The open must not bind the default binding as a side effect.
    EXPECT_FALSE(links::DefaultLinkBinding().BoundKind());

    uint8_t d0 = 0, d1 = 63, d2 = 63, d3 = 0, d4 = 0, code = 0;
    links::TransferBlock answer{};
    // Target() stands in for separate binding, handle and address arguments. Address 3, checked
    // below, therefore comes from the request the session was opened with.
    links::ModuleTransaction(session.Target(), protocol::kCmdRegisterRead, 0, d0, d1, d2, d3, d4,
                             code, answer);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(module.requests.size(), 1u);
    EXPECT_EQ(module.requests[0].address, 3);
}

} // namespace
