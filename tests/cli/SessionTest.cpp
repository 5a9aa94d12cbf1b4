#include "cli/Session.h"

#include "config/model/BaudTable.h"
#include "links/LinkBinding.h"
#include "tests/fixtures/ConnectFault.h"
#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <string>

namespace {

data::TData LanRecord() {
    data::TData record;
    data::SetDefaults(&record);
    record.LinkKind = data::kLinkLan;
    // The record's default address is a private one: nothing may ever be sent there.
    record.IpAddress = "127.0.0.1";
    record.UdpPort = 5000;
    record.UdpTimeout = 250;
    record.ModuleAddress = 3;
    record.BaudRate = 19200;
    return record;
}

// rt417ctl's texts for each failed step, and the link closed exactly once whatever failed.
TEST(CtlSession, AFailedStepIsToldAsTheConnectionDialogTellsIt) {
    using Fault = fixtures::ConnectFault;
    const std::string initFailed = "Chyba inicializace připojení - ";
    const struct {
        Fault fault;
        uint32_t code;
        std::string text;
        size_t dones;
    } rows[] = {
        {Fault::Init, 5, initFailed + "chyba č. 5", 0},
        // A link without a handle is told in the tool's own words, as the dialog tells it.
        {Fault::NoHandle, links::kResultNotBound, initFailed + links::NoHandleText(data::kLinkLan),
         0},
        {Fault::SetConfig, 6, initFailed + "chyba č. 6", 1},
        {Fault::SecondIdentification, 7, "chyba č. 7", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.fault));
        fixtures::ScriptedDriver driver(data::kLinkLan);
        fixtures::FakeModule module(driver);
        fixtures::ScriptConnectFault(driver, module, row.fault);
        {
            cli::Session session(LanRecord());
            const cli::Failure failure = session.Connect();
            EXPECT_FALSE(failure.Ok());
            EXPECT_EQ(failure.code, row.code);
            // Every failure names the module and the link it was asked on.
            EXPECT_EQ(failure.text, row.text + " (modul 3 na lan:127.0.0.1:5000)");
        }
        EXPECT_EQ(driver.Calls("Done").size(), row.dones);
    }
}

TEST(CtlSession, ConnectIdentifiesTheRecordsModuleAndTheEndClosesTheLink) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    module.SetIdent("ABCDEF  1.02");
    driver.SetInit(0, 4);
    {
        cli::Session session(LanRecord());
        const cli::Failure failure = session.Connect();
        ASSERT_TRUE(failure.Ok()) << failure.text;
        EXPECT_EQ(session.Ident(), "ABCDEF   v.1.02");
        EXPECT_EQ(session.Target().handle, 4u);
        // The record's link and time-out reach Init.
        const auto inits = driver.Calls("Init");
        ASSERT_EQ(inits.size(), 1u);
        EXPECT_STREQ(inits[0].text, "127.0.0.1");
        EXPECT_EQ(inits[0].cells[2], 250);
        const auto configs = driver.Calls("SetConfig");
        ASSERT_EQ(configs.size(), 1u);
        EXPECT_EQ(configs[0].args[0], 19200u);
        ASSERT_EQ(module.requests.size(), 3u);
        EXPECT_EQ(module.requests[0].address, 3);
        EXPECT_TRUE(driver.Calls("Done").empty());
    }
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
}

// A scan opens the link at its first rate and reads nothing itself.
TEST(CtlSession, OpenConfiguresTheGivenRateAndSendsNothing) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    driver.SetInit(0, 4);
    cli::Session session(LanRecord());
    const cli::Failure failure = session.Open(config::model::BaudIndexFromRate(9600));
    ASSERT_TRUE(failure.Ok()) << failure.text;
    ASSERT_EQ(driver.Calls("Init").size(), 1u);
    const auto configs = driver.Calls("SetConfig");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0].args[0], 9600u);
    EXPECT_TRUE(module.requests.empty());
}

} // namespace
