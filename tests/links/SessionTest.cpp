/*
 * Checks that a Session closes its link once however the link changes hands, and that its
 * transactions report driver codes in full. Open or Adopt gives a session a link; a move passes it
 * on, Release gives it up without closing, and Close or the end of the session calls Done. The
 * scripted driver's log of Done calls is the evidence for all of this.
 */
#include "links/Session.h"

#include "tests/fixtures/ConnectFault.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

namespace {

// A copy would leave two sessions holding one handle, and both would close it.
static_assert(!std::is_copy_constructible_v<links::Session> &&
                  !std::is_copy_assignable_v<links::Session>,
              "a session owns its link");

// The link is closed exactly once: by the session that holds it last, when it ends.
TEST(LinkSession, ClosesOnceWhenTheLastHolderEnds) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    driver.SetInit(0, 6);
    {
        links::Session first;
        ASSERT_TRUE(first.Open(fixtures::LanConnectRequest()).Ok());
        EXPECT_EQ(first.Address(), 3);
        links::Session second = std::move(first);
        // The moved-from session is examined on purpose: it must report no link, or its destructor
        // would close the handle that now belongs to second.
        EXPECT_FALSE(first.IsOpen());
        EXPECT_TRUE(second.IsOpen());
        links::Session third;
        third = std::move(second);
        EXPECT_EQ(third.Handle(), 6u);
        // Neither the move construction nor the move assignment may close the link on the way.
        EXPECT_TRUE(driver.Calls("Done").empty());
    }
    ASSERT_EQ(driver.Calls("Done").size(), 1u);
    EXPECT_EQ(driver.Calls("Done")[0].handle, 6u);

    // Released, a link outlives its session; adopted, it is closed by the new one.
    uint32_t handle = 0;
    {
        links::Session opener(links::DefaultLinkBinding());
        ASSERT_TRUE(opener.Open(fixtures::LanConnectRequest()).Ok());
        // From here the bare handle is the only hold on the link, and it has to be adopted or
        // closed by hand.
        handle = opener.Release();
    }
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
    {
        links::Session closer(links::DefaultLinkBinding());
        closer.Adopt(data::kLinkLan, handle, 3);
        EXPECT_TRUE(closer.Close().Ok());
        EXPECT_FALSE(closer.IsOpen());
    }
    // The count goes from 1 to 2 and not to 3, because the explicit Close leaves nothing for the
    // destructor.
    EXPECT_EQ(driver.Calls("Done").size(), 2u);
}

// A session's results carry the driver's code whole; the tool's windows take the one narrowing.
TEST(LinkSession, TransactionCodesStayWhole) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    driver.SetInit(0, 6);
    links::Session session;
    ASSERT_TRUE(session.Open(fixtures::LanConnectRequest()).Ok());
    // The window code is the low 8 bits, with 255 in place of 0 so that a failure cannot look like
    // success: 300 gives 44, while 256 and 0x10000 give 255.
    const struct {
        uint32_t code;
        const char* text; // from 100 up, the binding's own
        uint8_t window;
    } rows[] = {{12, "chyba č. 12", 12},
                {256, "neznámý chybový kód", 255},
                {300, "neznámý chybový kód", 44},
                {0x10000, "neznámý chybový kód", 255}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].code);
        // Each pass sends two requests, a failing one through the session and a good one through
        // ModuleTransaction, so the failures fall on requests 0, 2, 4 and 6.
        module.FailAt(2 * i, rows[i].code);
        links::DataBytes d{1, 2, 3, 4, 5};
        const links::Result result = session.Transact(protocol::kCmdReadLive, 0, d);
        EXPECT_EQ(result.code, rows[i].code);
        EXPECT_EQ(result.text, rows[i].text);
        EXPECT_EQ(d, links::DataBytes{});
        EXPECT_EQ(links::WindowCode(result.code), rows[i].window);

        const links::LinkTarget target = session.Target();
        uint8_t d0 = 0, d1 = 0, d2 = 0, d3 = 0, d4 = 0, window = 0;
        links::TransferBlock answer{};
        links::ModuleTransaction(target, protocol::kCmdReadLive, 0, d0, d1, d2, d3, d4, window,
                                 answer);
        EXPECT_EQ(window, 0); // the next request succeeds
    }
    session.Close();
    links::DataBytes d{};
    EXPECT_EQ(session.Transact(protocol::kCmdReadLive, 0, d).code, links::kResultNotBound);
}

} // namespace
