// "Hledat moduly…" through the real drivers to a simulated bus of modules: LSER418 over the
// simulator's pseudo-terminal, where a module answers only at its own baud rate, and LKN1418 over
// UDP on 127.0.0.1.

#include "ui/tools/ModuleScanDialog.h"
#include "config/ops/ModuleScan.h"
#include "tests/support/DriverLink.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ui::tools::ModuleScanDialog;

constexpr uint8_t kBaud2400 = 2;
constexpr uint8_t kBaud9600 = 4;
constexpr uint8_t kBaud19200 = 5;
const std::string kSimulatorIdent = "RT417SIM v.1.02";

fixtures::RunningSimulator::Options Bus(bool pty) {
    fixtures::RunningSimulator::Options options;
    options.pty = pty;
    options.modules = {fixtures::RunningSimulator::At(3),
                       fixtures::RunningSimulator::At(7, kBaud19200)};
    return options;
}

void Connect(links::RecordSession& toolLink, testsupport::DriverLink& link, uint16_t port) {
    data::TData& data = toolLink.Record();
    data::SetDefaults(&data);
    data.IpAddress = "127.0.0.1";
    data.UdpPort = port;
    ASSERT_TRUE(link.Connect(toolLink, 3));
    data.BaudRate = 9600;
}

void Range(ModuleScanDialog& dialog, int first, int last) {
    dialog.findChild<QSpinBox*>("firstAddress")->setValue(first);
    dialog.findChild<QSpinBox*>("lastAddress")->setValue(last);
}

// Whether the module at address answers on the link as it is set now.
bool Answers(const testsupport::DriverLink& link, uint8_t address) {
    std::string ident;
    return config::ops::ReadModuleIdent({link.Kind(), link.Handle(), address}, ident) == 0 &&
           ident == kSimulatorIdent;
}

TEST(ModuleScan, FindsModulesAtTheirBaudRatesAndUseConnectsTheChosenOne) {
    fixtures::RunningSimulator bus(Bus(true));
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkCom, bus);
    ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkCom, link.InitResult());
    data::TData data;
    links::RecordSession toolLink(data);
    Connect(toolLink, link, 0);

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    dialog.show();
    Range(dialog, 2, 8);
    dialog.findChild<QRadioButton*>("allBauds")->setChecked(true); // all nine rates
    dialog.findChild<QPushButton*>("scanButton")->click();

    ASSERT_EQ(dialog.Found().size(), 2u) << dialog.StatusText().toStdString();
    EXPECT_EQ(dialog.Found()[0].address, 3);
    EXPECT_EQ(dialog.Found()[0].baudIndex, kBaud9600);
    EXPECT_EQ(dialog.Found()[1].address, 7);
    EXPECT_EQ(dialog.Found()[1].baudIndex, kBaud19200);
    EXPECT_EQ(dialog.Found()[1].ident, kSimulatorIdent);
    EXPECT_EQ(dialog.StatusText().toStdString(), " Hledání dokončeno, nalezeno modulů: 2.");
    // The link is left as the user had it.
    EXPECT_TRUE(Answers(link, 3));
    EXPECT_EQ(data.ModuleAddress, 3);

    dialog.UseRow(1);
    EXPECT_EQ(data.ModuleAddress, 7);
    EXPECT_EQ(data.BaudRate, 19200u);
    EXPECT_EQ(data.ModuleIdent, kSimulatorIdent);
    EXPECT_TRUE(data.Connected);
    EXPECT_TRUE(Answers(link, 7));
    EXPECT_FALSE(Answers(link, 3)); // the link is at 19200 Bd now
}

TEST(ModuleScan, AScanStoppedPartWayLeavesTheLinkUsable) {
    fixtures::RunningSimulator bus(Bus(false));
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkLan, bus, 200);
    ASSERT_EQ(link.InitResult(), 0u);
    data::TData data;
    links::RecordSession toolLink(data);
    Connect(toolLink, link, bus.Port());

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    dialog.show();
    // "Zastavit" pressed while address 5 is being tried: the window answers between attempts.
    QTimer watch;
    QString shown;
    QObject::connect(&watch, &QTimer::timeout, [&dialog, &shown] {
        if (dialog.ProgressText().startsWith(" Adresa 5,")) {
            shown = dialog.ProgressText();
            dialog.findChild<QPushButton*>("stopButton")->click();
        }
    });
    watch.start(1);
    dialog.findChild<QPushButton*>("scanButton")->click();
    watch.stop();
    // Once attempts have ended, the time left is told beside the attempt.
    EXPECT_TRUE(shown.contains(QStringLiteral(", zbývá asi ")) &&
                shown.endsWith(QStringLiteral(" s")))
        << shown.toStdString();

    EXPECT_EQ(dialog.StatusText().toStdString(), " Hledání zastaveno, nalezeno modulů: 1.");
    // Ended, the window no longer counts down: it tells how long the scan took.
    EXPECT_TRUE(dialog.ProgressText().startsWith(QStringLiteral(" Hledání trvalo ")))
        << dialog.ProgressText().toStdString();
    ASSERT_EQ(dialog.Found().size(), 1u);
    EXPECT_EQ(dialog.Found()[0].address, 3);
    EXPECT_TRUE(Answers(link, 3));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("scanButton")->isEnabled());
    EXPECT_FALSE(dialog.findChild<QPushButton*>("stopButton")->isEnabled());
}

// Looking for one module: the factory rate is tried first and the scan ends at the first module
// found, as a whole scan (not one stopped). Here the module at 2400 Bd comes first in the
// rates' own order, so it is found only when the factory rate does not go first.
TEST(ModuleScan, FirstOnlyTriesTheFactoryRateFirstAndEndsAtTheFirstModule) {
    fixtures::RunningSimulator::Options options;
    options.pty = true;
    options.modules = {fixtures::RunningSimulator::At(3, kBaud2400),
                       fixtures::RunningSimulator::At(7, kBaud9600)};
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkCom, bus);
    ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkCom, link.InitResult());
    data::TData data;
    data::SetDefaults(&data);
    links::RecordSession toolLink(data);
    ASSERT_TRUE(link.Connect(toolLink, 7));
    data.BaudRate = 9600;

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    dialog.show();
    Range(dialog, 2, 8);
    dialog.findChild<QRadioButton*>("allBauds")->setChecked(true);
    const sim::SimulatorCounters before = bus->Counters();
    auto* firstOnly = dialog.findChild<QCheckBox*>("firstOnly");
    ASSERT_NE(firstOnly, nullptr);
    EXPECT_FALSE(firstOnly->accessibleName().isEmpty());
    EXPECT_FALSE(firstOnly->isChecked()); // a whole scan unless asked
    firstOnly->setChecked(true);
    dialog.findChild<QPushButton*>("scanButton")->click();

    ASSERT_EQ(dialog.Found().size(), 1u) << dialog.StatusText().toStdString();
    EXPECT_EQ(dialog.Found()[0].address, 7);
    EXPECT_EQ(dialog.Found()[0].baudIndex, kBaud9600);
    EXPECT_EQ(dialog.StatusText().toStdString(), " Hledání dokončeno, nalezeno modulů: 1.");
    EXPECT_TRUE(dialog.ProgressText().startsWith(QStringLiteral(" Hledání trvalo ")))
        << dialog.ProgressText().toStdString();
    // Nothing tried past the module: addresses 2 to 7 at 9600 Bd, the one at 3 hearing noise.
    EXPECT_EQ(bus->Counters().otherAddress - before.otherAddress, 4u);
    EXPECT_EQ(bus->Counters().wrongBaud - before.wrongBaud, 1u);
    EXPECT_TRUE(Answers(link, 7));

    // The same scan without the choice goes on through every rate and finds both.
    firstOnly->setChecked(false);
    dialog.findChild<QPushButton*>("scanButton")->click();
    ASSERT_EQ(dialog.Found().size(), 2u) << dialog.StatusText().toStdString();
    EXPECT_EQ(dialog.Found()[0].address, 3);
    EXPECT_EQ(dialog.Found()[0].baudIndex, kBaud2400);
}

// By keyboard alone: after a scan that found modules, the focus is on "Použít" (and Tab from
// "Hledat" reaches it) with the first module chosen, and Enter takes it.
TEST(ModuleScan, AfterAScanTabReachesUseAndEnterTakesTheFirstModuleFound) {
    fixtures::RunningSimulator bus(Bus(false));
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkLan, bus, 200);
    ASSERT_EQ(link.InitResult(), 0u);
    data::TData data;
    links::RecordSession toolLink(data);
    Connect(toolLink, link, bus.Port());

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    dialog.show();
    dialog.activateWindow();
    QCoreApplication::processEvents();
    Range(dialog, 2, 4);
    const auto press = [&dialog](int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dialog.focusWidget(), &event);
    };
    auto* scan = dialog.findChild<QPushButton*>("scanButton");
    scan->setFocus();
    press(Qt::Key_Space); // "Hledat" from the keyboard
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(scan, &release);

    ASSERT_EQ(dialog.Found().size(), 1u) << dialog.StatusText().toStdString();
    const auto* table = dialog.findChild<QTableWidget*>("foundTable");
    EXPECT_EQ(table->currentRow(), 0);
    EXPECT_EQ(table->selectedItems().size(), table->columnCount());
    // "Zastavit", which had the focus during the scan, hands it on to "Použít".
    auto* use = dialog.findChild<QPushButton*>("useButton");
    EXPECT_EQ(dialog.focusWidget(), use);
    scan->setFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(dialog.focusWidget(), use);
    data.ModuleIdent.clear();
    press(Qt::Key_Return);
    EXPECT_EQ(data.ModuleIdent, kSimulatorIdent);
    EXPECT_EQ(dialog.StatusText().toStdString(),
              " Připojen modul " + kSimulatorIdent + " na adrese 3, 9600 Bd.");
}

TEST(ModuleScan, ClosingStopsTheScan) {
    fixtures::RunningSimulator bus(Bus(false));
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkLan, bus, 200);
    ASSERT_EQ(link.InitResult(), 0u);
    data::TData data;
    links::RecordSession toolLink(data);
    Connect(toolLink, link, bus.Port());

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    QTimer::singleShot(0, &dialog,
                       [&dialog] { dialog.findChild<QPushButton*>("scanButton")->click(); });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&dialog] {
        if (dialog.ProgressText().startsWith(" Adresa 10,")) {
            dialog.reject();
        }
    });
    watch.start(1);
    dialog.exec(); // returns once the scan has ended
    EXPECT_TRUE(dialog.StatusText().startsWith(" Hledání zastaveno"))
        << dialog.StatusText().toStdString();
    EXPECT_LT(bus->Counters().otherAddress, 3u * 20);
    EXPECT_TRUE(Answers(link, 3));
}

// The per-attempt time-out over UDP: every answer comes 150 ms late, past the open link's 40 ms
// and well within 1500 ms. The open link keeps its own time-out and handle throughout.
TEST(ModuleScan, TheTimeOutPerAttemptDecidesWhetherALateModuleIsFound) {
    fixtures::RunningSimulator::Options options = Bus(false);
    options.faults.late.everyNth = 1;
    options.faults.lateMilliseconds = 150;
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::DriverLink link(data::kLinkLan, bus, 40);
    ASSERT_EQ(link.InitResult(), 0u);
    data::TData data;
    links::RecordSession toolLink(data);
    Connect(toolLink, link, bus.Port());
    data.UdpTimeout = 40;
    data.OpenParams[1] = bus.Port();
    data.OpenParams[2] = 40;

    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.SetLink(&toolLink);
    dialog.show();
    auto* timeout = dialog.findChild<QSpinBox*>("timeout");
    ASSERT_TRUE(timeout->isEnabled());
    EXPECT_EQ(timeout->value(), 40); // the link's own
    Range(dialog, 3, 3);
    auto* scan = dialog.findChild<QPushButton*>("scanButton");
    scan->click();
    EXPECT_TRUE(dialog.Found().empty());
    EXPECT_EQ(dialog.StatusText().toStdString(), " Hledání dokončeno, nalezeno modulů: 0.");

    timeout->setValue(1500);
    scan->click();
    ASSERT_EQ(dialog.Found().size(), 1u) << dialog.StatusText().toStdString();
    EXPECT_EQ(dialog.Found()[0].address, 3);
    EXPECT_EQ(dialog.Found()[0].ident, kSimulatorIdent);

    // The open link is as it was: same handle, its own short time-out.
    EXPECT_EQ(data.LinkHandle, link.Handle());
    EXPECT_FALSE(Answers(link, 3));
    bus->SetFaults({});
    EXPECT_TRUE(Answers(link, 3));
}

// A serial link's time-out is set by its driver from the baud rate: the field says so and
// cannot be changed.
TEST(ModuleScan, ASerialLinkOffersNoTimeOutOfItsOwn) {
    data::TData data;
    data::SetDefaults(&data);
    data.LinkKind = data::kLinkCom;
    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.show();
    auto* timeout = dialog.findChild<QSpinBox*>("timeout");
    EXPECT_FALSE(timeout->isEnabled());
    EXPECT_EQ(timeout->text(), QString::fromUtf8("podle rychlosti linky"));
    EXPECT_THAT(timeout->toolTip().toStdString(), ::testing::HasSubstr("Sériová linka"));
}

TEST(ModuleScan, WithoutALinkNothingIsSent) {
    fixtures::RunningSimulator bus(Bus(false));
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    data::TData data;
    data::SetDefaults(&data);
    ModuleScanDialog dialog;
    dialog.SetData(&data);
    dialog.show();
    dialog.findChild<QPushButton*>("scanButton")->click();
    EXPECT_EQ(dialog.StatusText().toStdString(), " Připojení k modulu není inicializováno.");
    EXPECT_EQ(bus->Counters().answered, 0u);
    EXPECT_EQ(bus->Counters().otherAddress, 0u);
}

} // namespace
