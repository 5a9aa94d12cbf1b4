/*
 * Drives the real main window through start-up, opening its windows, connecting and closing, with
 * a scripted driver in place of the link hardware. Modal windows block the test's own thread, so
 * whatever has to act on them is queued or started on a timer beforehand and runs inside their
 * event loop. Results are read back from the status panels, the record, the driver's list of calls
 * and the settings file in a scratch directory. Probe dialogs stand in for the tool's windows
 * where only the way of opening them matters.
 */
#include "app/Hlavni.h"

#include "data/ProgramData.h"
#include "links/LinkBinding.h"
#include "platform/Win1250.h"
#include "tests/fixtures/FakeModule.h"
#include "tests/fixtures/ScriptedDriver.h"
#include "tests/support/ScratchDirectory.h"
#include "ui/connection/Pripojeni.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The record factory for the tests in which start-up succeeds; the failing factories are written
// out where they are used.
std::unique_ptr<data::TData> NewRecord() {
    return std::make_unique<data::TData>();
}

// Answers every message box that comes up while it lives, and keeps what each said.
class MessageBoxes {
public:
    struct Box {
        QString title;
        QString text;
        int buttons = 0;
    };

    // Create the object before the action that may bring up a box: the box blocks its caller, and
    // only this timer, firing in the box's own event loop, lets the test go on.
    MessageBoxes() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box that is not on screen is passed over, so one already dismissed cannot be
            // counted twice.
            if (box == nullptr || !box->isVisible()) {
                return;
            }
            // The texts are copied before the click, because the box may be gone once its caller
            // continues.
            seen_.push_back(
                {box->windowTitle(), box->text(), static_cast<int>(box->buttons().size())});
            box->buttons().front()->click();
        });
        timer_.start(5);
    }

    const std::vector<Box>& Seen() const { return seen_; }

private:
    QTimer timer_;
    std::vector<Box> seen_;
};

// Each test gets a fresh fixture and with it a scratch directory of its own, so settings saved by
// one test are not read by the next.
class MainWindow : public ::testing::Test {
protected:
    std::string SettingsPath() const { return dir.PathOf("W_rt417.ini"); }
    // The file is in Windows-1250, as the tool writes it.
    void WriteSettings(const std::string& utf8) const {
        // Binary mode keeps the CR LF written in the tests as it stands. The temporary stream
        // closes at the end of the statement, so the file is complete before a window reads it.
        std::ofstream(SettingsPath(), std::ios::binary) << platform::Utf8ToWin1250(utf8);
    }
    // Gives the raw bytes, still in Windows-1250. Searching them for plain ASCII works directly;
    // text with Czech letters has to go through Win1250ToUtf8 first.
    std::string ReadSettings() const {
        std::ifstream in(SettingsPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs act on the connection dialog once it is up, then closes it with Cancel.
    static void WhenConnectionDialogOpens(app::TForm1& window,
                                          std::function<void(ui::connection::TForm2&)> act) {
        // Call this before the dialog is opened: the zero timer fires in the first event loop that
        // runs, which is the dialog's own. act is captured by copy because this function has
        // returned by then, and with the window as context the call is dropped if the window goes
        // first.
        QTimer::singleShot(0, &window, [&window, act] {
            auto* dialog = window.findChild<ui::connection::TForm2*>();
            if (dialog != nullptr) {
                act(*dialog);
                dialog->findChild<QPushButton*>("Button2")->click();
            } else if (QWidget* other = QApplication::activeModalWidget()) {
                // Some other modal window came up instead. Closing it lets the blocked opener
                // return, so the test fails on its expectations and does not hang.
                other->close();
            }
        });
    }

    testsupport::ScratchDirectory dir;
};

TEST_F(MainWindow, CaptionMenuAndStatusPanels) {
    app::TForm1 window(SettingsPath(), NewRecord);
    EXPECT_EQ(window.windowTitle(), " RT-417 (v.1.02) -  nastavení modulu");
    EXPECT_EQ(window.size(), QSize(600, 400));

    QStringList topLevel;
    for (QAction* action : window.menuBar()->actions()) {
        topLevel << action->text();
    }
    // The Parts' menus keep their texts, order and keys; the Tools menu comes before "Konec".
    EXPECT_EQ(topLevel, QStringList({"&Připojení", "&Nastavení", "&Okamžité hodnoty", "Ná&stroje",
                                     "&Konec"}));
    // The object names are checked as well as the texts, since other tests here find the menu
    // actions by name.
    EXPECT_EQ(window.menuBar()->actions().front()->objectName(), "Pipojen1");
    EXPECT_EQ(window.menuBar()->actions().back()->objectName(), "Konec2");

    struct Item {
        const char* name;
        const char* text;
        bool visible;
    };
    // An entry with visible false must exist in its place but stay hidden, as NastavAIN1 does.
    const std::pair<const char*, std::vector<Item>> menus[] = {
        {"Nastaven1",
         {{"AdresaRychlost1", "Adresa, rychlost", true},
          {"NastavAIN1", "Časovač watchdog", false},
          {"NastavDIO1", "Digitální vstupy/výstupy", true},
          {"Kalibracevstup1", "Frekvenční vstup", true}}},
        {"Okamithodnoty1",
         {{"OkamAIN2", "Frekvenční vstup", true},
          {"OkamDIN2", "Digitální vstupy", true},
          {"OkamDOUT1", "Digitální výstupy", true},
          {"Statusregistr1", "Status registr", true}}},
        {"Nastroje1",
         {{"HledatModuly1", "Hledat moduly…", true},
          {"UlozitKonfiguraci1", "Uložit konfiguraci do souboru…", true},
          {"ZapsatKonfiguraci1", "Zapsat konfiguraci ze souboru…", true},
          {"PorovnatKonfiguraci1", "Porovnat s konfigurací v souboru…", true},
          {"PrubehFrekvence1", "Průběh frekvence…", true},
          {"UvestLinku1", "Uvést linku do provozu…", true}}},
    };
    for (const auto& [menuName, items] : menus) {
        SCOPED_TRACE(menuName);
        auto* menu = window.findChild<QMenu*>(menuName);
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> actions = menu->actions();
        // Stops the test on a different count, which keeps the index below within both lists and
        // also catches an added entry that the table does not know.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(actions[i]->objectName(), items[i].name);
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(items[i].text));
            EXPECT_EQ(actions[i]->isVisible(), items[i].visible);
        }
    }

    // Before any connection dialog the panels hold bare captions with a leading space. The widths
    // are those before the window is shown; the last panel's 50 is not its final width, as it is
    // stretched to the bar's edge later.
    const std::pair<const char*, int> panels[] = {
        {" Modul", 140}, {" Adresa", 80}, {" Rychlost", 120}, {"", 50}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto* panel = window.findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->width(), panels[i].second);
        EXPECT_EQ(window.StatusText(i), panels[i].first);
    }
}

TEST_F(MainWindow, StartUpLoadsTheSettingsOverTheDefaultsButNotIntoThePanels) {
    // The file names only some settings, so the test can tell loaded values from defaults:
    // interface, address and ISA base come from here, while baud rate and image must keep their
    // default values.
    WriteSettings("[Připojení]\r\nRozhraní=KD-418\r\nAdresa=300\r\n[KD-418]\r\n"
                  "Bázová adresa=$310\r\n");
    app::TForm1 window(SettingsPath(), NewRecord);
    ASSERT_NE(window.Data(), nullptr);
    EXPECT_EQ(window.Data()->LinkKind, data::kLinkIsa);
    // 300 does not fit in a byte and comes out as its low eight bits: 300 - 256 = 44.
    EXPECT_EQ(window.Data()->ModuleAddress, 44);
    // The dollar sign marks a hexadecimal number, so $310 is 0x310 and not decimal 310.
    EXPECT_EQ(window.Data()->IsaBaseAddress, 0x310);
    EXPECT_EQ(window.Data()->BaudRate, 9600u);
    EXPECT_EQ(window.Data()->Image, data::DefaultImage());
    // Still the bare caption, although the record already holds 44: the panels are filled in after
    // the connection dialog, not at start-up.
    EXPECT_EQ(window.StatusText(1), " Adresa");
}

TEST_F(MainWindow, WithoutARecordNothingOpensAndNothingIsSaved) {
    // The two ways a factory can fail, by throwing and by returning null, have to end in the same
    // state: a usable window without a record and a message in the last panel.
    const app::TForm1::RecordFactory failing[] = {
        []() -> std::unique_ptr<data::TData> { throw std::bad_alloc(); },
        [] { return std::unique_ptr<data::TData>(); },
    };
    for (const auto& factory : failing) {
        app::TForm1 window(SettingsPath(), factory);
        EXPECT_EQ(window.Data(), nullptr);
        EXPECT_EQ(window.StatusText(3), " Nelze vytvořit datové struktury programu");

        bool opened = false;
        WhenConnectionDialogOpens(window, [&opened](ui::connection::TForm2&) { opened = true; });
        window.Pipojen1Click();
        // With no dialog there is no modal loop to fire the queued timer, so it is run here. It
        // then finds no dialog, act is not called and opened stays false.
        QApplication::processEvents();
        EXPECT_FALSE(opened);
        EXPECT_EQ(window.StatusText(0), " Modul");

        // The last panel reaches the bar's right edge.
        window.show();
        QApplication::processEvents();
        const auto* panel = window.findChild<QLabel*>(QStringLiteral("StatusPanel3"));
        // Allows 4 pixels between the panel's right edge and that of the bar's contents.
        EXPECT_GE(panel->geometry().right(), window.statusBar()->contentsRect().right() - 4);
        window.close();
        // Closing without a record must not create a settings file, as there would be nothing but
        // missing data to put in it.
        EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    }
}

// A stand-in window that tells how the opening routine treated it.
struct ProbeLog {
    int created = 0;
    int destroyed = 0;
    data::TData* dataAtExec = nullptr;
    links::RecordSession* linkAtExec = nullptr;
    QWidget* parentAtExec = nullptr;
    bool throwFromExec = false;
};
// Global because OpenWindow creates and destroys the form itself, so the test has no object to ask
// afterwards. Each stage resets it with probeLog = {} before opening anything.
ProbeLog probeLog;

// Has the same constructor, SetData, SetLink and exec as the form OpenWindow expects.
class ProbeForm : public QDialog {
public:
    explicit ProbeForm(QWidget* parent = nullptr) : QDialog(parent) { ++probeLog.created; }
    ~ProbeForm() override { ++probeLog.destroyed; }
    void SetData(data::TData* data) { data_ = data; }
    void SetLink(links::RecordSession* link) { link_ = link; }
    // Returns at once without an event loop, so nothing has to close the form. It notes the
    // pointers at this moment, which shows that data and link were handed over before the modal
    // run and not after it.
    int exec() override {
        probeLog.dataAtExec = data_;
        probeLog.linkAtExec = link_;
        probeLog.parentAtExec = parentWidget();
        if (probeLog.throwFromExec) {
            throw std::runtime_error("modal run failed");
        }
        return Rejected;
    }

private:
    data::TData* data_ = nullptr;
    links::RecordSession* link_ = nullptr;
};

// Two openings must give two constructions and two destructions, so no form is kept for reuse. The
// form gets the window's own record and link, and the window as its parent.
TEST_F(MainWindow, EveryOpeningIsAFreshInstanceDestroyedAfterwards) {
    app::TForm1 window(SettingsPath(), NewRecord);
    probeLog = {};
    window.OpenWindow<ProbeForm>();
    window.OpenWindow<ProbeForm>();
    EXPECT_EQ(probeLog.created, 2);
    EXPECT_EQ(probeLog.destroyed, 2);
    EXPECT_EQ(probeLog.dataAtExec, window.Data());
    ASSERT_NE(window.Link(), nullptr);
    EXPECT_EQ(probeLog.linkAtExec, window.Link());
    EXPECT_EQ(&window.Link()->Record(), window.Data());
    EXPECT_EQ(probeLog.parentAtExec, &window);

    probeLog = {};
    // The exception has to reach the caller, and the form must be destroyed on the way out all the
    // same.
    probeLog.throwFromExec = true;
    EXPECT_THROW(window.OpenWindow<ProbeForm>(), std::runtime_error);
    EXPECT_EQ(probeLog.destroyed, 1);

    probeLog = {};
    // Without a record the form is not even constructed, so created stays 0.
    app::TForm1 withoutRecord(SettingsPath(), [] { return std::unique_ptr<data::TData>(); });
    withoutRecord.OpenWindow<ProbeForm>();
    EXPECT_EQ(probeLog.created, 0);
}

TEST_F(MainWindow, ClosingSavesTheSettingsAndClosesAnOpenLink) {
    // One way of closing the window. The dones field is the number of Done calls the driver must
    // have seen by the end: 1 where a link with a handle was open, otherwise 0.
    struct Row {
        const char* name;
        bool connect;
        bool zeroHandle;
        bool unwritableSettings;
        bool byMenu;
        size_t dones;
    };
    const Row rows[] = {
        {"open link", true, false, false, false, 1},
        {"open link, by menu", true, false, false, true, 1},
        {"no link", false, false, false, false, 0},
        {"connected without handle", true, true, false, false, 0},
        {"settings not writable", true, false, true, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Removes what the row before saved, so that the text read below can only come from this
        // row's close.
        std::filesystem::remove(SettingsPath());
        fixtures::ScriptedDriver driver(data::kLinkLan);
        driver.SetInit(0, 9);
        // The folder "missing" is not created, so the save has nowhere to put its file.
        const std::string path =
            row.unwritableSettings ? dir.PathOf("missing/W_rt417.ini") : SettingsPath();
        app::TForm1 window(path, NewRecord);
        data::TData& data = *window.Data();
        data.IpAddress = "127.0.0.1";
        data.ModuleAddress = 12;
        if (row.zeroHandle) {
            // Init succeeds without a handle: nothing is open, nothing to close. The dialog
            // takes the kind into the record all the same.
            driver.SetInit(0, 0);
            data.LinkKind = data::kLinkLan;
        }
        if (row.connect) {
            // With handle 0 the helper reports 10 although Init itself succeeded; with handle 9 it
            // reports 0.
            ASSERT_EQ(fixtures::ConnectForTest(*window.Link(), data::kLinkLan),
                      row.zeroHandle ? 10u : 0u);
        }
        window.show();
        // Has to exist before the close, because a box about a failed save would block it.
        const MessageBoxes boxes;
        if (row.byMenu) {
            window.findChild<QAction*>("Konec2")->trigger();
        } else {
            window.close();
        }

        EXPECT_FALSE(window.isVisible());
        // The record is released during the close, so the reference data must not be used from
        // here on.
        EXPECT_EQ(window.Data(), nullptr);
        const std::vector<FixtureCall> dones = driver.Calls("Done");
        ASSERT_EQ(dones.size(), row.dones);
        if (row.dones != 0) {
            EXPECT_EQ(dones.front().handle, 9u);
        }
        if (!row.unwritableSettings) {
            EXPECT_TRUE(boxes.Seen().empty());
            const std::string saved = ReadSettings();
            // Connected rows save the LAN converter's name, including the one without a handle,
            // whose kind was set by hand above. The row without a link keeps the default COMx.
            EXPECT_NE(saved.find(row.connect ? "KN-1418" : "COMx"), std::string::npos) << saved;
            EXPECT_NE(saved.find("Adresa=12"), std::string::npos) << saved;
        } else {
            EXPECT_EQ(boxes.Seen().size(), 1u);
        }
    }
}

// The user hears of a failed save once, in one box with one button, that names the file and
// the reason; the link is closed all the same.
TEST_F(MainWindow, AFailedSaveAtCloseIsToldOnce) {
    // The order of the rows matters: the last one leaves behind the settings file that is examined
    // after the loop.
    const struct {
        const char* name;
        std::function<std::string()> prepare; // gives the settings path
        const char* reason;
    } rows[] = {
        {"a folder in the file's place",
         [this] {
             std::filesystem::create_directory(dir.PathOf("folder"));
             return dir.PathOf("folder");
         },
         "Na místě souboru je složka."},
        {"a write-protected file",
         [this] {
             WriteSettings("[Připojení]\r\nRozhraní=COMx\r\n");
             std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_read);
             return SettingsPath();
         },
         "chráněn proti zápisu"},
        {"a line break in the LAN address",
         [this] {
             // Removes the read-only file of the row before, so that this time the file itself can
             // be written and the address is the only thing left to complain about.
             std::filesystem::remove(SettingsPath());
             return SettingsPath();
         },
         "„IP adresa“"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::ScriptedDriver driver(data::kLinkLan);
        driver.SetInit(0, 9);
        const std::string path = row.prepare();
        app::TForm1 window(path, NewRecord);
        // The line break is there in each row, but the first two must report the file's trouble
        // and only the last one the address.
        window.Data()->IpAddress = "127.0.0.1\n";
        ASSERT_EQ(fixtures::ConnectForTest(*window.Link(), data::kLinkLan), 0u);
        window.show();
        const MessageBoxes boxes;
        window.close();
        // The second close must bring neither another box nor another Done; both are counted as
        // exactly one below.
        window.close();

        ASSERT_EQ(boxes.Seen().size(), 1u);
        const MessageBoxes::Box& box = boxes.Seen().front();
        EXPECT_EQ(box.buttons, 1);
        EXPECT_EQ(box.title, "Nastavení nebylo uloženo");
        EXPECT_TRUE(box.text.startsWith("Nastavení programu se nepodařilo uložit do souboru\n" +
                                        QString::fromStdString(path) + "\n\n"))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(row.reason))) << box.text.toStdString();
        EXPECT_EQ(driver.Calls("Done").size(), 1u);
        EXPECT_EQ(window.Data(), nullptr);
    }
    // Everything but the address was stored.
    const std::string saved = platform::Win1250ToUtf8(ReadSettings());
    // The save went on past the refused address: the interface is in the file, while the address
    // entry is left out as a whole and not written in a shortened form.
    EXPECT_NE(saved.find("Rozhraní=KN-1418"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("IP adresa"), std::string::npos) << saved;
}

// A window that stays open until closed, and tells whether the record outlived its modal run.
class ModalProbe : public QDialog {
public:
    explicit ModalProbe(QWidget* parent = nullptr) : QDialog(parent) {}
    void SetData(data::TData* data) { data_ = data; }
    void SetLink(links::RecordSession*) {}
    // Runs a real modal loop, unlike ProbeForm. Afterwards the owner must still hold the record
    // this form was given; had the close released it during the run, Data() would be null and the
    // comparison false.
    int exec() override {
        const int result = QDialog::exec();
        auto* owner = qobject_cast<app::TForm1*>(parentWidget());
        recordAfterRun = owner != nullptr && owner->Data() == data_;
        return result;
    }

    // Static because the form is gone by the time OpenWindow returns and the test looks at the
    // result.
    static inline bool recordAfterRun = false;

private:
    data::TData* data_ = nullptr;
};

TEST_F(MainWindow, ACloseFromOutsideWaitsForTheOpenWindowAndClosesAsKonec) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    driver.SetInit(0, 9);
    app::TForm1 window(SettingsPath(), NewRecord);
    window.Data()->IpAddress = "127.0.0.1";
    ASSERT_EQ(fixtures::ConnectForTest(*window.Link(), data::kLinkLan), 0u);
    window.show();

    ModalProbe::recordAfterRun = false;
    // Queued first, so that it fires inside the modal loop that the next line starts.
    QTimer::singleShot(0, &window, [&window] { window.CloseFromOutside(); });
    window.OpenWindow<ModalProbe>(); // returns once the close has reached it
    EXPECT_TRUE(ModalProbe::recordAfterRun);
    // At this point only the inner window has closed. The main window still has its record, so the
    // code that opened the form can finish using it.
    EXPECT_NE(window.Data(), nullptr);

    // Lets the postponed close of the main window run. It then does what a normal close does: it
    // saves the settings, closes the link and releases the record.
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Data(), nullptr);
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
    EXPECT_NE(ReadSettings().find("KN-1418"), std::string::npos);
}

TEST_F(MainWindow, StatusBarShowsTheRecordAfterTheConnectionDialog) {
    app::TForm1 window(SettingsPath(), NewRecord);
    window.Data()->IpAddress = "127.0.0.1";

    // First start, dialog cancelled.
    WhenConnectionDialogOpens(window, [](ui::connection::TForm2&) {});
    window.findChild<QAction*>("Pipojen1")->trigger();
    EXPECT_EQ(window.StatusText(0), " Modul  ");
    EXPECT_EQ(window.StatusText(1), " Adresa  0");
    EXPECT_EQ(window.StatusText(2), " Rychlost  9600Bd");

    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    // Twelve characters: the first eight are the name with its padding, the last four the version.
    // Joined with " v." they give "ABCDEF", three spaces and "v.1.02".
    module.SetIdent("ABCDEF  1.02");
    WhenConnectionDialogOpens(window, [](ui::connection::TForm2& dialog) {
        dialog.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(data::kLinkLan);
        dialog.findChild<QLineEdit*>("Edit1")->setText("5");
        dialog.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(5);
        dialog.Button1Click();
    });
    window.Pipojen1Click();
    EXPECT_EQ(window.StatusText(0), " Modul  ABCDEF   v.1.02");
    EXPECT_EQ(window.StatusText(1), " Adresa  5");
    EXPECT_EQ(window.StatusText(2), " Rychlost  19200Bd");
    ASSERT_TRUE(window.Data()->Connected);

    // A failed reconnection closes the link but leaves the last module on show.
    WhenConnectionDialogOpens(window, [](ui::connection::TForm2& dialog) {
        // An empty IP address makes the attempt fail. Address 7 is typed in as well, to show that
        // it does not reach the panel, which stays at 5.
        dialog.findChild<QLineEdit*>("Edit2")->clear();
        dialog.findChild<QLineEdit*>("Edit1")->setText("7");
        dialog.Button1Click();
    });
    window.Pipojen1Click();
    EXPECT_FALSE(window.Data()->Connected);
    // This one Done belongs to the earlier link, which is given up although no new one takes its
    // place.
    EXPECT_EQ(driver.Calls("Done").size(), 1u);
    EXPECT_EQ(window.StatusText(0), " Modul  ABCDEF   v.1.02");
    EXPECT_EQ(window.StatusText(1), " Adresa  5");
    EXPECT_EQ(window.StatusText(2), " Rychlost  19200Bd");
}

// The link the connection dialog opens is the main window's own, the one its windows are given:
// record and link agree after each attempt, and each link is closed once, the last at exit.
TEST_F(MainWindow, TheConnectionDialogOpensTheMainWindowsLink) {
    app::TForm1 window(SettingsPath(), NewRecord);
    window.Data()->IpAddress = "127.0.0.1";
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    // One pass through the dialog: choose LAN, enter the address, connect, then Cancel.
    // Pipojen1Click returns only when the dialog is closed, so the outcome can be checked straight
    // after the call.
    const auto connect = [&window](const char* ip) {
        WhenConnectionDialogOpens(window, [ip](ui::connection::TForm2& dialog) {
            dialog.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(data::kLinkLan);
            dialog.findChild<QLineEdit*>("Edit2")->setText(ip);
            dialog.Button1Click();
        });
        window.Pipojen1Click();
    };
    // The record keeps its own copy of the link's state, and this compares the two. With the link
    // closed only Connected is compared, since the other fields may still describe the last link.
    const auto expectInStep = [&window] {
        const data::TData& record = *window.Data();
        const links::Session& link = window.Link()->Link();
        EXPECT_EQ(record.Connected, link.IsOpen());
        if (link.IsOpen()) {
            EXPECT_EQ(record.LinkHandle, link.Handle());
            EXPECT_EQ(record.LinkKind, link.Kind());
            EXPECT_EQ(record.ModuleAddress, link.Address());
        }
    };

    driver.SetInit(0, 9);
    connect("127.0.0.1");
    ASSERT_TRUE(window.Link()->Link().IsOpen());
    EXPECT_EQ(window.Data()->LinkHandle, 9u);
    expectInStep();

    // Each Init gives another handle, so the Done calls at the end show which link was closed and
    // in what order.
    driver.SetInit(0, 10);
    connect("127.0.0.1");
    EXPECT_EQ(window.Data()->LinkHandle, 10u);
    expectInStep();

    connect(""); // refused before Init: the link is closed all the same
    EXPECT_FALSE(window.Link()->Link().IsOpen());
    expectInStep();

    driver.SetInit(0, 11);
    connect("127.0.0.1");
    expectInStep();
    window.close();
    std::vector<uint32_t> closed;
    for (const FixtureCall& call : driver.Calls("Done")) {
        closed.push_back(call.handle);
    }
    // 9 was closed by the second connection, 10 by the refused attempt and 11 by closing the
    // window. A handle missing here would be a link left open, a repeated one a link closed twice.
    EXPECT_EQ(closed, (std::vector<uint32_t>{9, 10, 11}));
    EXPECT_EQ(window.Link(), nullptr);
}

// Line breaks and escape from the module reach no panel raw: each shows as a visible
// placeholder, and the panel's tooltip holds the whole text.
TEST_F(MainWindow, ControlCharactersOfTheIdentificationShowAsPlaceholders) {
    app::TForm1 window(SettingsPath(), NewRecord);
    window.Data()->IpAddress = "127.0.0.1";
    fixtures::ScriptedDriver driver(data::kLinkLan);
    fixtures::FakeModule module(driver);
    // The first eight characters, with CR, LF and escape among them, are the name, and "1.02" is
    // the version. The three control characters must appear as U+240D, U+240A and U+241B.
    module.SetIdent("AB\r\nCD\x1b[1.02");
    WhenConnectionDialogOpens(window, [](ui::connection::TForm2& dialog) {
        dialog.findChild<QComboBox*>("ComboBox2")->setCurrentIndex(data::kLinkLan);
        dialog.Button1Click();
        // Checked inside the action because the dialog is closed right after it, and its status
        // text goes with it.
        EXPECT_EQ(dialog.StatusText(),
                  QString::fromUtf8("Připojení úspěšně inicializováno. Připojen modul   "
                                    "AB\u240D\u240ACD\u241B[ v.1.02"));
    });
    window.Pipojen1Click();
    ASSERT_TRUE(window.Data()->Connected);
    const QString shown = QString::fromUtf8(" Modul  AB\u240D\u240ACD\u241B[ v.1.02");
    EXPECT_EQ(window.StatusText(0), shown);
    // The tooltip carries the same placeholders as the panel, so the raw characters do not get
    // through there either.
    EXPECT_EQ(window.findChild<QLabel*>("StatusPanel0")->toolTip(), shown);
}

} // namespace
