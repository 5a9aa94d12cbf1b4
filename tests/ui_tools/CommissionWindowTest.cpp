// "Uvést linku do provozu…" through the real UDP driver to a simulated line on 127.0.0.1: the
// test plays the person at the cabinet, adding a new module when the window says "Připojte nový
// modul" and restarting it at "Restartujte modul".

#include "ui/tools/CommissionWindow.h"
#include "config/model/Profile.h"
#include "links/LinkBinding.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using ui::tools::CommissionWindow;

// Runs the commissioning window against a simulated line, with the plan folder, the journal and
// the link settings prepared by the helpers. Each test loads a plan and clicks the start button;
// that click returns only when the run has ended. Whatever must happen during the run, such as
// adding or restarting a module or pressing stop, therefore comes from a timer that reads the
// window's step text. Afterwards the window's messages are compared with what the simulated
// modules really hold.
std::size_t IndexOf(const char* name) {
    // The setting's place is its distance from the start of the table, so the name must be one of
    // the table's own entries. The same place indexes the profile values.
    return static_cast<std::size_t>(config::model::FindSetting(name) -
                                    config::model::Settings().data());
}

// Writes one file for each address, such as 2.profile. The files start from the same default image
// and differ only in the address and k2, which both carry the address.
void WritePlan(const testsupport::ScratchDirectory& plan, const std::vector<int>& addresses) {
    for (const int address : addresses) {
        config::model::ProfileValues values = config::model::ProfileValuesOf(data::DefaultImage());
        values[IndexOf("address")] = static_cast<uint32_t>(address);
        values[IndexOf("baud")] = 5; // 19200 Bd
        values[IndexOf("k2")] = static_cast<uint32_t>(address);
        plan.Write(std::to_string(address) + ".profile", config::model::ProfileText(values));
    }
}

void Lan(data::TData& data, uint16_t port) {
    // The window's own link loads the driver from where the build puts it.
    links::LinkSetLibraryDirectory(RT417_BIN_DIR);
    // The defaults come first, because the lines below replace some of them.
    data::SetDefaults(&data);
    data.LinkKind = data::kLinkLan;
    data.IpAddress = "127.0.0.1";
    data.UdpPort = port;
    data.UdpTimeout = 150;
}

// The journal of this test, never the user's.
class ScopedJournal {
public:
    // The last argument replaces a value already in the environment. The variable belongs to the
    // whole process, so this object must outlive the run that writes the journal.
    explicit ScopedJournal(const std::string& path) { ::setenv("RT417_JOURNAL", path.c_str(), 1); }
    ~ScopedJournal() { ::unsetenv("RT417_JOURNAL"); }
};

TEST(CommissionWindow, BringsFourNewModulesIntoServiceOneAtATime) {
    fixtures::RunningSimulator::Options options;
    // This module sits at an address outside the plan and takes place 0, so the four added later
    // are places 1 to 4.
    options.modules = {fixtures::RunningSimulator::At(200)};
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory plan;
    testsupport::ScratchDirectory scratch;
    WritePlan(plan, {2, 3, 5, 8});
    ScopedJournal journal(scratch.PathOf("journal.jsonl"));
    // Declared before the window that is given its address, so it is destroyed after it.
    data::TData data;
    Lan(data, bus.Port());

    CommissionWindow window;
    window.SetData(&data);
    window.show();
    // A default button would take the Enter that is meant to load the plan from the folder field.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault())
            << button->objectName().toStdString();
    }
    // Keyboard only: the folder typed, Enter loads the plan.
    QLineEdit* folder = window.findChild<QLineEdit*>("folderEdit");
    ASSERT_EQ(window.focusWidget(), folder);
    folder->setText(QString::fromStdString(plan.Path()));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(folder, &enter);
    EXPECT_EQ(window.StatusText().toStdString(), " Plán načten: 4 adres, linka 19200 Bd.");

    // The person at the cabinet: what the big line asks, done once each time it is asked.
    std::vector<std::string> steps;
    int added = 0;
    int restarted = 0;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        const std::string step = window.StepText().toStdString();
        // A request stands for many ticks of 20 ms, so only a change of text counts. The same
        // request coming back after another step is acted on again, which is how the count reaches
        // four.
        if (steps.empty() || steps.back() != step) {
            steps.push_back(step);
            if (step == "Připojte nový modul") {
                bus->AddModule();
                ++added;
            } else if (step == "Restartujte modul") {
                EXPECT_NE(window.HandText().indexOf(QStringLiteral("po restartu na adrese")), -1);
                bus->RestartModules(1);
                ++restarted;
            }
        }
    });
    person.start(20);
    window.findChild<QPushButton*>("startButton")->click();
    person.stop();

    EXPECT_EQ(added, 4);
    EXPECT_EQ(restarted, 4);
    EXPECT_EQ(window.StatusText().toStdString(),
              " Hotovo: uvedeno do provozu 4, se svým profilem odpovídá 4 z 4 adres.");
    EXPECT_EQ(window.StepText().toStdString(), "Linka je uvedena do provozu");
    for (const int address : {2, 3, 5, 8}) {
        EXPECT_EQ(window.StateText(address).toStdString(),
                  "uveden do provozu, shoduje se s profilem");
    }
    for (std::size_t place = 1; place <= 4; ++place) {
        EXPECT_EQ(bus->ActiveBaudIndex(place), 5);
    }
    // The addresses are handed out in the plan's order, 2, 3, 5, 8, so the fourth module added has
    // the last one.
    EXPECT_EQ(bus->ActiveAddress(4), 8);
    EXPECT_FALSE(scratch.Read("journal.jsonl").empty());

    // Escape closes the window once nothing runs.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&window, &escape);
    EXPECT_FALSE(window.isVisible());
}

TEST(CommissionWindow, StopEndsTheWaitForANewModuleAndTwoNewModulesAreRefused) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    // Moves the module already on the line to 200. Added modules come with 1 in register 63, as
    // the checks at the end show, and must not meet it there.
    bus->SetRegister(63, 200);
    bus->PowerCycle();
    testsupport::ScratchDirectory plan;
    testsupport::ScratchDirectory scratch;
    WritePlan(plan, {2});
    ScopedJournal journal(scratch.PathOf("journal.jsonl"));
    data::TData data;
    Lan(data, bus.Port());
    CommissionWindow window;
    window.SetData(&data);
    window.show();
    window.findChild<QLineEdit*>("folderEdit")->setText(QString::fromStdString(plan.Path()));
    ASSERT_TRUE(window.LoadPlan());

    // Queued before the click, because the click blocks; the run's own event processing starts the
    // polling. The timer belongs to the window and stops itself after one press of the stop
    // button.
    QTimer::singleShot(0, [&] {
        QTimer* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&window, poll] {
            if (window.StepText() == QStringLiteral("Připojte nový modul")) {
                window.findChild<QPushButton*>("stopButton")->click();
                poll->stop();
            }
        });
        poll->start(20);
    });
    window.findChild<QPushButton*>("startButton")->click();
    EXPECT_EQ(window.StatusText().toStdString(),
              " Zastaveno při čekání na nový modul; nic nezapsáno.");
    EXPECT_EQ(window.StateText(2).toStdString(), "neodpovídá");

    // Both modules are on the line before the run starts and share one address. Register 63 still
    // holding 1 in each of them shows that the refusal came before anything was written.
    bus->AddModule();
    bus->AddModule();
    window.findChild<QPushButton*>("startButton")->click();
    EXPECT_NE(window.StatusText().indexOf(QStringLiteral("více modulů najednou")), -1)
        << window.StatusText().toStdString();
    EXPECT_EQ(bus->Register(63, 1), 1);
    EXPECT_EQ(bus->Register(63, 2), 1);
}

} // namespace
