// The connection dialog through the real LKN1418 driver over UDP on 127.0.0.1 to the simulator.

#include "ui/connection/Pripojeni.h"

#include "data/ProgramData.h"
#include "drivers/core/DriverCodes.h"
#include "links/LinkBinding.h"
#include "links/RecordSession.h"
#include "tests/fixtures/RunningSimulator.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Drives the dialog as a user would, by filling its edit box and clicking its button, then
// compares the text it shows with what it left in the shared data record. SetUp fills the record
// before handing it to the form, because the simulator's port is only known once it runs.
class ConnectionEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Ok()) << module.Error();
        links::LinkSetLibraryDirectory(RT417_BIN_DIR);
        data::SetDefaults(&data);
        data.LinkKind = data::kLinkLan;
        data.IpAddress = "127.0.0.1";
        data.UdpPort = module.Port();
        form.SetData(&data);
        form.SetLink(&toolLink);
        form.show();
    }
    void TearDown() override {
        toolLink.Close();
        links::LinkSetLibraryDirectory("");
    }
    void ConnectTo(const char* address) {
        // The widgets are found by object name, and a renamed one makes findChild return null.
        // click() runs the handler before it returns, so the result can be checked straight away.
        form.findChild<QLineEdit*>("Edit1")->setText(address);
        form.findChild<QPushButton*>("Button1")->click();
    }

    // Members are destroyed in reverse order, so the form goes before the session and record whose
    // addresses it was given, and the simulator goes last.
    fixtures::RunningSimulator module;
    data::TData data;
    links::RecordSession toolLink{data};
    ui::connection::TForm2 form;
};

TEST_F(ConnectionEndToEnd, ShowsTheModulesIdentification) {
    ConnectTo("1"); // the simulator's factory address
    EXPECT_EQ(form.StatusText(),
              QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   RT417SIM v.1.02"));
    EXPECT_TRUE(data.Connected);
    EXPECT_NE(data.LinkHandle, 0u);
    EXPECT_EQ(data.ModuleIdent, "RT417SIM v.1.02");
    EXPECT_EQ(data.ModuleAddress, 1);
}

TEST_F(ConnectionEndToEnd, AModuleThatDoesNotAnswerLeavesNoLinkOpen) {
    form.findChild<QLineEdit*>("Edit4")->setText("30");
    ConnectTo("2"); // nobody answers there
    // The failed identification read shows the driver's text alone.
    EXPECT_EQ(form.StatusText(), QString::fromUtf8(drivers::DriverCodeText(drivers::kNoAnswer)));
    EXPECT_FALSE(data.Connected);
    EXPECT_EQ(data.LinkHandle, 0u);
    EXPECT_TRUE(data.ModuleIdent.empty());
}

} // namespace
