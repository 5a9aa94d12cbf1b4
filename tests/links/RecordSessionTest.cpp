#include "links/RecordSession.h"

#include "tests/fixtures/ConnectFault.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace {

static_assert(!std::is_copy_constructible_v<links::RecordSession> &&
                  !std::is_copy_assignable_v<links::RecordSession>,
              "the tool holds one link");

// What the record says of the link is what the session holds, and the connection test on the
// record passes exactly when the session has a link open.
void ExpectInStep(const links::RecordSession& link) {
    const data::TData& record = link.Record();
    const links::Session& session = link.Link();
    EXPECT_EQ(record.Connected, session.IsOpen());
    const std::optional<links::LinkTarget> usable = link.UsableTarget();
    EXPECT_EQ(usable.has_value(), session.IsOpen());
    if (session.IsOpen()) {
        EXPECT_NE(record.LinkHandle, 0u);
        EXPECT_EQ(record.LinkHandle, session.Handle());
        EXPECT_EQ(record.LinkKind, session.Kind());
        EXPECT_EQ(record.ModuleAddress, session.Address());
        ASSERT_TRUE(usable);
        EXPECT_EQ(usable->handle, record.LinkHandle);
        EXPECT_EQ(usable->kind, record.LinkKind);
        EXPECT_EQ(usable->address, record.ModuleAddress);
    }
}

links::ConnectRequest UsbConnectRequest() {
    links::ConnectRequest request;
    request.kind = data::kLinkUsb;
    request.address = 5;
    request.baudRate = 9600;
    request.timing = 13;
    return request;
}

// Connect, connect again over another kind of link, close, and the end of the session: the
// record follows every step, and each link is closed exactly once.
TEST(RecordSession, TheRecordFollowsConnectReconnectAndClose) {
    fixtures::ScriptedDriver lan(data::kLinkLan);
    fixtures::FakeModule lanModule(lan);
    lanModule.SetIdent("LANMODUL1.02");
    lan.SetInit(0, 4);
    fixtures::ScriptedDriver usb(data::kLinkUsb);
    fixtures::FakeModule usbModule(usb);
    usbModule.SetIdent("USBMODUL2.10");
    usb.SetInit(0, 8);

    data::TData record;
    data::SetDefaults(&record);
    {
        links::RecordSession link(record);
        ExpectInStep(link);

        ASSERT_TRUE(link.Connect(fixtures::LanConnectRequest()).Ok());
        ExpectInStep(link);
        EXPECT_EQ(record.LinkHandle, 4u);
        EXPECT_EQ(record.LinkKind, data::kLinkLan);
        EXPECT_EQ(record.ModuleAddress, 3);
        EXPECT_EQ(record.BaudRate, 19200u);
        EXPECT_EQ(record.ModuleIdent, "LANMODUL v.1.02");
        EXPECT_EQ(record.StatusText, "V pořádku");

        ASSERT_TRUE(link.Connect(UsbConnectRequest()).Ok());
        ExpectInStep(link);
        ASSERT_EQ(lan.Calls("Done").size(), 1u);
        EXPECT_EQ(lan.Calls("Done")[0].handle, 4u);
        EXPECT_EQ(record.LinkHandle, 8u);
        EXPECT_EQ(record.LinkKind, data::kLinkUsb);
        EXPECT_EQ(record.ModuleAddress, 5);
        EXPECT_EQ(record.BaudRate, 9600u);
        EXPECT_EQ(record.ModuleIdent, "USBMODUL v.2.10");

        // The module a scan found on the open link becomes the one every window talks to.
        link.TakeModule(9, 38400, "OTHER v.1.00");
        ExpectInStep(link);
        EXPECT_EQ(link.Target().address, 9);
        EXPECT_EQ(record.BaudRate, 38400u);
        EXPECT_EQ(record.ModuleIdent, "OTHER v.1.00");

        EXPECT_TRUE(link.Close().Ok());
        ExpectInStep(link);
        EXPECT_FALSE(record.Connected);
        EXPECT_EQ(record.LinkHandle, 0u); // as Done left it
        EXPECT_TRUE(link.Close().Ok());   // nothing left to close
    }
    EXPECT_EQ(lan.Calls("Done").size(), 1u);
    ASSERT_EQ(usb.Calls("Done").size(), 1u);
    EXPECT_EQ(usb.Calls("Done")[0].handle, 8u);
    // The last connection's description stays for the dialog and the status bar.
    EXPECT_EQ(record.ModuleIdent, "OTHER v.1.00");

    // A link still open when the session ends is closed then, once, and the record says so.
    {
        links::RecordSession link(record);
        ASSERT_TRUE(link.Connect(fixtures::LanConnectRequest()).Ok());
        EXPECT_TRUE(record.Connected);
    }
    EXPECT_FALSE(record.Connected);
    EXPECT_EQ(lan.Calls("Done").size(), 2u);
}

// A failed attempt closes the link open before it once, leaves nothing open, and the record
// says no link while keeping the last connection's description.
TEST(RecordSession, AFailedConnectLeavesNoLinkAndTheRecordSaysSo) {
    const struct {
        const char* name;
        fixtures::ConnectFault fault;
        size_t dones;        // the old link's and, past Init, the new one's
        uint32_t linkHandle; // afterwards
    } rows[] = {
        {"init", fixtures::ConnectFault::Init, 1, 0},
        {"no handle", fixtures::ConnectFault::NoHandle, 1, 0},
        {"set config", fixtures::ConnectFault::SetConfig, 2, 0},
        {"identification", fixtures::ConnectFault::SecondIdentification, 2, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::ScriptedDriver driver(data::kLinkLan);
        driver.SetInit(0, 6);
        data::TData record;
        data::SetDefaults(&record);
        links::RecordSession link(record);
        {
            fixtures::FakeModule first(driver);
            first.SetIdent("FIRSTMOD1.02");
            ASSERT_TRUE(link.Connect(fixtures::LanConnectRequest()).Ok());
        }

        fixtures::FakeModule module(driver);
        fixtures::ScriptConnectFault(driver, module, row.fault);
        links::ConnectRequest again = fixtures::LanConnectRequest();
        again.address = 7;
        again.baudRate = 9600;
        EXPECT_FALSE(link.Connect(again).Ok());

        ExpectInStep(link);
        EXPECT_FALSE(link.Link().IsOpen());
        EXPECT_EQ(record.LinkHandle, row.linkHandle);
        EXPECT_EQ(record.ModuleIdent, "FIRSTMOD v.1.02");
        EXPECT_EQ(record.ModuleAddress, 3);
        EXPECT_EQ(record.BaudRate, 19200u);
        const std::vector<FixtureCall> dones = driver.Calls("Done");
        ASSERT_EQ(dones.size(), row.dones);
        EXPECT_EQ(dones[0].handle, 6u);

        // Nothing is left for the close.
        EXPECT_TRUE(link.Close().Ok());
        EXPECT_EQ(driver.Calls("Done").size(), row.dones);
    }
}

// A Done that fails still ends the link: the record is not left claiming it, and the handle
// tells what Done left.
TEST(RecordSession, AFailedCloseStillEndsTheLink) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    driver.SetInit(0, 6);
    data::TData record;
    data::SetDefaults(&record);
    links::RecordSession link(record);
    ASSERT_TRUE(link.Connect(fixtures::LanConnectRequest()).Ok());
    driver.SetDoneResult(3);

    EXPECT_EQ(link.Close().code, 3u);
    ExpectInStep(link);
    EXPECT_FALSE(record.Connected);
    EXPECT_EQ(record.LinkHandle, 6u);
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
    link.Close();
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
}

// The connection test reads the record: with Connected cleared or no handle in it, nothing is
// usable even though the session holds the link.
TEST(RecordSession, TheConnectionTestReadsTheRecord) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    driver.SetInit(0, 6);
    data::TData record;
    data::SetDefaults(&record);
    links::RecordSession link(record);
    EXPECT_FALSE(link.UsableTarget());
    ASSERT_TRUE(link.Connect(fixtures::LanConnectRequest()).Ok());
    ASSERT_TRUE(link.UsableTarget());

    record.Connected = false;
    EXPECT_FALSE(link.UsableTarget());
    record.Connected = true;
    record.LinkHandle = 0;
    EXPECT_FALSE(link.UsableTarget());
    record.LinkHandle = 6;
    EXPECT_TRUE(link.UsableTarget());
}

} // namespace
