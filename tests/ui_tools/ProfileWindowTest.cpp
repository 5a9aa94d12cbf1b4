// The profile windows of the Tools menu through the real LKN1418 driver over UDP on 127.0.0.1 to
// a simulated bus of two modules.

#include "ui/tools/ProfileWindow.h"
#include "config/model/Profile.h"
#include "config/model/RegisterMap.h"
#include "tests/support/DriverLink.h"
#include "tests/support/JournalFile.h"
#include "tests/support/ScratchDirectory.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using ui::tools::ProfileWindow;

constexpr uint8_t kFirst = 1;  // the factory address
constexpr uint8_t kSecond = 2; // a module already given an address of its own
// Places index the modules in the order TwoModules() lists them and never follow an address: place
// 0 answers at address 1, place 1 at address 2. Register access on the simulator goes by place,
// requests over the link by address.
constexpr std::size_t kFirstPlace = 0;
constexpr std::size_t kSecondPlace = 1;

fixtures::RunningSimulator::Options TwoModules() {
    fixtures::RunningSimulator::Options options;
    options.modules = {fixtures::RunningSimulator::At(kFirst),
                       fixtures::RunningSimulator::At(kSecond)};
    return options;
}

// Shared ground of the tests: a bus of two modules, one UDP link connected to the first of them,
// and the record that link and windows both work on. The tests change registers directly in the
// simulator and then judge the windows by their texts, the simulator's registers and its request
// counters.
class ProfileWindows : public ::testing::Test {
protected:
    // A failed ASSERT here makes the test body be skipped, so no test runs against a bus or a link
    // that did not start.
    void SetUp() override {
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkLan, link.InitResult());
        // Defaults go in first, so that the address and port set after them stand. The port is
        // known only once the simulator runs.
        data::SetDefaults(&data);
        data.IpAddress = "127.0.0.1";
        data.UdpPort = bus.Port();
        ASSERT_TRUE(link.Connect(toolLink, kFirst));
    }

    // Opens the window as the main window does, answers its file dialog with path, and waits
    // for the outcome of its first operation.
    void Open(ProfileWindow& window, const std::string& path) {
        window.SetData(&data);
        window.SetLink(&toolLink);
        // The chooser is set before show(), since showing starts the first operation, which may
        // ask for a file. The lambda holds path by value but the fixture by pointer, so a window
        // must not outlive the test.
        window.SetFileChooser([this, path](QWidget*, bool saving) {
            ++fileDialogs;
            lastSaving = saving;
            return QString::fromStdString(path);
        });
        window.show();
        WaitForOutcome(window);
    }

    // An outcome is any status other than the blank one and those beginning with " Probíhá".
    // Events are processed here because the window's work needs the event loop to go on. After 10
    // s the wait ends without failing by itself; the caller's check of the status text then shows
    // where the window got stuck.
    static void WaitForOutcome(ProfileWindow& window) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 &&
               (window.StatusText() == " " || window.StatusText().startsWith(" Probíhá"))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    static QPushButton* Button(QWidget& window, const char* name) {
        return window.findChild<QPushButton*>(name);
    }

    // All registers of one module as raw bytes, taken from the simulator and not through the
    // driver, so two modules can be compared with one ==. The counter is a uint8_t: the loop ends
    // only while kRegisterCount is at most 255.
    std::string Registers(std::size_t place) {
        std::string registers;
        for (uint8_t reg = 0; reg < config::model::kRegisterCount; ++reg) {
            registers += static_cast<char>(bus->Register(reg, place));
        }
        return registers;
    }

    // The order of these members matters: link is built from bus and toolLink from data, so each
    // must be declared after what it uses. They are destroyed in reverse, the users first.
    fixtures::RunningSimulator bus{TwoModules()};
    // Every request here is answered: a long time-out costs nothing and rides out a busy machine.
    testsupport::DriverLink link{data::kLinkLan, bus, 1000};
    data::TData data;
    links::RecordSession toolLink{data};
    testsupport::ScratchDirectory dir;
    // Counts the file dialogs of all windows opened in a test; lastSaving tells only what the
    // latest one was for.
    int fileDialogs = 0;
    bool lastSaving = false;
};

// Commissioning: the configuration of one module, kept in a file, given to the next.
TEST_F(ProfileWindows, AProfileSavedFromOneModuleAndWrittenToAnotherLeavesThemEqual) {
    // Six registers but five settings, as K1 takes two, low byte first: 0xE8 and 0x03 make 0x03E8
    // = 1000. The second module keeps its defaults, so these are the values that must travel
    // through the file.
    const std::pair<uint8_t, uint8_t> changes[] = {
        {config::model::kRegFreqRange, 1},      {config::model::kRegK1, 0xE8},
        {config::model::kRegK1 + 1, 0x03},      {config::model::kRegDinNegation, 0x5A},
        {config::model::kRegDoutInitial, 0x81}, {config::model::kRegActLimit0 + 2, 0x12}};
    for (const auto& [reg, value] : changes) {
        bus->SetRegister(reg, value, kFirstPlace);
    }
    const std::string path = dir.PathOf("first.rt417");
    {
        // The saving window is gone before the connected module changes, so it cannot act on the
        // second one.
        ui::tools::SaveProfileWindow window;
        Open(window, path);
        EXPECT_TRUE(lastSaving);
        EXPECT_EQ(window.StatusText(), " Konfigurace uložena do souboru first.rt417.");
    }
    std::string error;
    const std::optional<config::model::ProfileValues> saved =
        config::model::ReadProfileFile(path, error);
    ASSERT_TRUE(saved) << error;

    // The other module on the same link becomes the connected one, as a scan's "Použít" makes it.
    toolLink.TakeModule(kSecond, data.BaudRate, data.ModuleIdent);
    ui::tools::WriteProfileWindow window;
    Open(window, path);
    EXPECT_FALSE(lastSaving);
    // The five changed settings and the address, 2 against 1. The address is counted as differing
    // although it will be kept.
    EXPECT_EQ(window.StatusText().toStdString(),
              " Konfigurace přečtena, od souboru se liší nastavení: 6.");
    EXPECT_EQ(window.Row(0), QStringList({"2", "1", "liší se, ponechá se"})); // address
    EXPECT_EQ(window.Row(3), QStringList({"1", "1000", "liší se"}));          // k1
    EXPECT_EQ(window.Row(4), QStringList({"1", "1", ""}));                    // k2

    // Started only now, so the entries are those of the write alone and not of the earlier save or
    // reading.
    const testsupport::JournalFile journal(dir.PathOf("journal.jsonl"));
    Button(window, "writeButton")->click();
    // No wait is needed: the write runs inside click(), and its outcome must be shown when that
    // returns.
    EXPECT_EQ(window.StatusText(), " Konfigurace zapsána.");
    EXPECT_EQ(window.Row(3), QStringList({"1000", "1000", ""}));
    EXPECT_FALSE(Button(window, "writeButton")->isEnabled());
    // On record with the values the module held before, read when the window opened.
    const std::vector<journal::Entry> entries = journal.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].outcome, journal::Outcome::Ok);
    EXPECT_EQ(entries[1].program, "rt417");
    EXPECT_EQ(entries[1].operation, "config load " + path);
    EXPECT_EQ(entries[1].address, kSecond);
    EXPECT_EQ(entries[1].ident, data.ModuleIdent);
    // Five, not six: both bytes of K1 make one change, and the kept address is none.
    ASSERT_EQ(entries[1].changes.size(), 5u);
    // Looked up by name, so the test does not depend on the order of the changes.
    const auto k1 = std::find_if(entries[1].changes.begin(), entries[1].changes.end(),
                                 [](const journal::Change& change) { return change.name == "k1"; });
    ASSERT_NE(k1, entries[1].changes.end());
    EXPECT_EQ(k1->before, 1);
    EXPECT_EQ(k1->after, 1000);

    // Equal but for the address each keeps.
    std::string first = Registers(kFirstPlace);
    std::string second = Registers(kSecondPlace);
    EXPECT_EQ(second[config::model::kRegAddress], kSecond);
    // Only the copy is altered, so that any other register that differs fails the comparison.
    second[config::model::kRegAddress] = static_cast<char>(kFirst);
    EXPECT_EQ(first, second);
}

TEST_F(ProfileWindows, TheAddressIsWrittenOnlyWhenNotKept) {
    const std::string path = dir.PathOf("profile.rt417");
    data::ConfigImage image = data::DefaultImage();
    // The module holds address 1 and rate index 4. Both differ from the file, but both are kept at
    // first, so there is nothing to write until the address is released.
    image.Address = 9;
    image.BaudIndex = 5;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // window reads it.
    std::ofstream(path) << config::model::ProfileText(config::model::ProfileValuesOf(image));

    ui::tools::WriteProfileWindow window;
    Open(window, path);
    EXPECT_FALSE(Button(window, "writeButton")->isEnabled()); // nothing but what is kept differs
    window.findChild<QCheckBox*>("keepAddress")->setChecked(false);
    ASSERT_TRUE(Button(window, "writeButton")->isEnabled());
    {
        // A journal that cannot be written: nothing is sent, the table stays as it was.
        const testsupport::JournalFile journal(testsupport::kUnwritableJournal);
        // Taken after the window has done its reading, so any answered request from here on would
        // come from the click.
        const uint64_t served = bus->Counters().answered;
        Button(window, "writeButton")->click();
        EXPECT_EQ(window.StatusText(),
                  QString::fromUtf8(ui::common::ModuleWindow::kJournalRefusedText));
        EXPECT_EQ(bus->Counters().answered, served);
        EXPECT_TRUE(Button(window, "writeButton")->isEnabled());
    }
    // The unwritable journal ended with the block above; the same window can now write without
    // being opened again.
    Button(window, "writeButton")->click();
    EXPECT_EQ(window.StatusText(), " Konfigurace zapsána.");
    // Found by place, which stays 0 although the module now has address 9.
    EXPECT_EQ(bus->Register(config::model::kRegAddress, kFirstPlace), 9);
    EXPECT_EQ(bus->Register(config::model::kRegBaudIndex, kFirstPlace), 4); // kept
}

// A file that does not read is refused with its line by both windows; one with a value only a
// module can hold is compared as it is, but not written. Nothing is sent for a refused file.
TEST_F(ProfileWindows, ABadFileIsRefusedWithItsLineAndAnUnwritableOneIsNotWritten) {
    const std::string text =
        config::model::ProfileText(config::model::ProfileValuesOf(data::DefaultImage()));
    const size_t k1 = text.find("k1 = ");
    ASSERT_NE(k1, std::string::npos);
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + k1, '\n')) + 1;
    const std::string bad = dir.PathOf("bad.rt417");
    // Only the five characters "k1 = " are replaced, so the old value ends up behind the # as a
    // comment: "k1 = abc # 1". The copy leaves text whole for the second file.
    std::ofstream(bad) << std::string(text).replace(k1, 5, "k1 = abc # ");
    const std::string held = dir.PathOf("held.rt417");
    std::ofstream(held) << std::string(text).replace(k1, 5, "k1 = 5000 # ");

    const uint64_t before = bus->Counters().answered;
    for (const bool write : {true, false}) {
        SCOPED_TRACE(write ? "write" : "compare");
        std::unique_ptr<ProfileWindow> window;
        if (write) {
            window = std::make_unique<ui::tools::WriteProfileWindow>();
        } else {
            window = std::make_unique<ui::tools::CompareProfileWindow>();
        }
        Open(*window, bad);
        EXPECT_TRUE(
            window->StatusText().startsWith(" Soubor nelze použít: " + QString::fromStdString(bad) +
                                            ":" + QString::number(line) + ": "))
            << window->StatusText().toStdString();
        // A refused file leaves even the file's column empty, not only the module's.
        EXPECT_EQ(window->Row(0), QStringList({"", "", ""}));
    }
    EXPECT_EQ(bus->Counters().answered, before);

    ui::tools::WriteProfileWindow write;
    Open(write, held);
    EXPECT_EQ(write.StatusText().toStdString(),
              " Soubor nelze zapsat: k1 = 5000 (zapsat lze jen 1-1000).");
    // Still the count from before the refused files: the value is turned down before the module is
    // read.
    EXPECT_EQ(bus->Counters().answered, before);

    ui::tools::CompareProfileWindow compare;
    Open(compare, held);
    EXPECT_EQ(compare.StatusText(), " Konfigurace přečtena, od souboru se liší nastavení: 1.");
    EXPECT_EQ(compare.Row(3), QStringList({"1", "5000 (mimo rozsah)", "liší se"}));
    // Column 1 is the file's value, column 0 the module's; here the file holds the value out of
    // range.
    EXPECT_FALSE(compare.ValueTip(3, 1).isEmpty());
}

// The table in the settings windows' words, the file's keys in tooltips; values the module holds
// but the settings windows cannot write are shown as they are, marked, and say why.
TEST_F(ProfileWindows, SettingsReadAsInTheSettingsWindowsAndUnwritableValuesAreMarked) {
    const std::string path = dir.PathOf("defaults.rt417");
    std::ofstream(path) << config::model::ProfileText(
        config::model::ProfileValuesOf(data::DefaultImage()));
    // Set in the simulator directly, as the settings windows cannot write some of them. K1 becomes
    // 0xFFFF = 65535 and K2 0, both outside 1-1000. The negations are bit masks: 0x09 has bits 0
    // and 3 set, 0x7B bits 0, 1 and 3 to 6.
    const std::pair<uint8_t, uint8_t> held[] = {
        {config::model::kRegBaudIndex, 9},      {config::model::kRegK1, 0xFF},
        {config::model::kRegK1 + 1, 0xFF},      {config::model::kRegK2, 0},
        {config::model::kRegK2 + 1, 0},         {config::model::kRegFreqRange, 1},
        {config::model::kRegDinNegation, 0x09}, {config::model::kRegDoutNegation, 0x7B}};
    for (const auto& [reg, value] : held) {
        bus->SetRegister(reg, value, kFirstPlace);
    }
    ui::tools::CompareProfileWindow window;
    Open(window, path);
    ASSERT_TRUE(window.StatusText().startsWith(QString::fromUtf8(" Konfigurace přečtena")))
        << window.StatusText().toStdString();
    const auto* table = window.findChild<QTableWidget*>("settingsTable");
    ASSERT_NE(table, nullptr);
    // One expected table row: name is the text of the first column, key must occur in its tooltip,
    // module and file are the two values, and unwritable says whether the module's value must
    // carry a tip.
    struct Row {
        int row;
        const char* name;
        const char* key;
        const char* module;
        const char* file;
        bool unwritable;
    };
    // Rows are picked by their number in the table, not listed in full. The masks show how lines
    // are joined: neighbours 0 and 1 stay separate, while 3 to 6 become a range.
    const Row rows[] = {
        {0, "Adresa modulu", "address", "1", "1", false},
        {1, "Komunikační rychlost", "baud", "index 9 (mimo rozsah)", "9600 Bd", true},
        {2, "Rozsah", "frequency_range", "0 - 1 kHz", "0 - 100 kHz", false},
        {3, "Přepočet K1", "k1", "65535 (mimo rozsah)", "1", true},
        {4, "Přepočet K2", "k2", "0 (mimo rozsah)", "1", true},
        {6, "Funkce výstupu DOUT1", "dout1_function", "digitální výstup", "digitální výstup",
         false},
        {9, "Deaktivace výstupu DOUT0", "dout0_deactivation", "0", "0", false},
        {14, "Negace DIN", "din_negation", "DIN0, DIN3", "DIN0–DIN7", false},
        {15, "Negace DOUT", "dout_negation", "DOUT0, DOUT1, DOUT3–DOUT6", "DOUT0–DOUT7", false},
        {16, "Počáteční stav DOUT", "dout_initial", "žádný", "žádný", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(table->item(r.row, 0)->text(), QString::fromUtf8(r.name));
        EXPECT_TRUE(table->item(r.row, 0)->toolTip().contains(QString::fromUtf8(r.key)));
        // Only the two values are compared; the third text, which marks a difference, is left out.
        EXPECT_EQ(window.Row(r.row).mid(0, 2),
                  QStringList({QString::fromUtf8(r.module), QString::fromUtf8(r.file)}));
        EXPECT_EQ(window.ValueTip(r.row, 0).isEmpty(), !r.unwritable);
        // The file holds the defaults, all of them writable, so no value of its column may carry a
        // tip.
        EXPECT_TRUE(window.ValueTip(r.row, 1).isEmpty());
    }
    EXPECT_TRUE(window.ValueTip(3, 0).contains(QStringLiteral("65535")));
    EXPECT_TRUE(window.ValueTip(3, 0).contains(QStringLiteral("1000")));
    // Every text whole, differing rows being bold.
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            // Measured in each item's own font, since a bold text needs more room than the table's
            // plain font would suggest.
            const int needed = QFontMetrics(item->font()).horizontalAdvance(item->text());
            EXPECT_LE(needed, table->columnWidth(column)) << row << " " << column;
        }
    }
}

TEST_F(ProfileWindows, WithoutALinkNothingIsAskedAndNothingSent) {
    // The driver link from SetUp stays open; only the record says there is no connection, and the
    // windows must go by that.
    data.Connected = false;
    // A snapshot and not zero, as connecting in SetUp may already have been answered.
    const uint64_t before = bus->Counters().answered;
    ui::tools::SaveProfileWindow save;
    Open(save, dir.PathOf("x.rt417"));
    ui::tools::WriteProfileWindow write;
    Open(write, dir.PathOf("x.rt417"));
    for (ProfileWindow* window :
         {static_cast<ProfileWindow*>(&save), static_cast<ProfileWindow*>(&write)}) {
        EXPECT_EQ(window->StatusText(), " Připojení k modulu není inicializováno.");
    }
    // Both windows stop before asking for a file, which is why x.rt417 need not exist.
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(bus->Counters().answered, before);
}

} // namespace
