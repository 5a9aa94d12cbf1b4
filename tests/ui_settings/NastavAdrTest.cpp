/*
 * Checks the dialog that reads and writes the module's address, register 63, and its baud rate,
 * register 62. A read fills the dialog's working image and widgets, address first; a write checks
 * both fields, then writes each register and reads it back before going on. Any failure ends the
 * sequence where it stands, and what was already done remains. The tests follow this through the
 * collected status texts and the requests logged by the fake module, and check that the shared
 * record's image stays as it was.
 */
#include "ui/settings/NastavAdr.h"
#include "tests/support/JournalFile.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/ui_settings/SettingsDialogFixture.h"

#include <QComboBox>
#include <QLabel>

namespace {

const QString kAddressMessage = Utf8(" Adresa modulu musí být v rozsahu 0-255.");
const QString kBaudMessage = Utf8(" Komunikační rychlost musí být v rozsahu 600Bd-115200Bd.");

class NastavAdrTest : public SettingsDialogTest<ui::settings::TForm12> {
protected:
    QComboBox* Baud() const { return dialog->findChild<QComboBox*>("ComboBox1"); }
};

TEST_F(NastavAdrTest, FormShowsTheDefaultsAndTheRateList) {
    Show();
    EXPECT_EQ(dialog->windowTitle(), Utf8("Nastavení komunikační adresy a rychlosti"));
    EXPECT_EQ(dialog->size(), QSize(393, 200));
    EXPECT_EQ(EditText("Edit1"), "1");
    EXPECT_EQ(Baud()->currentText(), "9600 Bd");
    // Fatal, so that the item texts are only looked up when the list has its nine entries.
    ASSERT_EQ(Baud()->count(), 9);
    EXPECT_EQ(Baud()->itemText(0), "600 Bd");
    EXPECT_EQ(Baud()->itemText(8), "115200 Bd");
    EXPECT_FALSE(Baud()->isEditable());
    EXPECT_EQ(dialog->findChild<QWidget*>("StatusBar1")->geometry(), QRect(0, 181, 393, 19));
}

TEST_F(NastavAdrTest, ReadTakesAddressThenRatePausingOnlyBetweenThem) {
    module.registers[63] = 42;
    // The register holds an index into the rate list, not a rate; 6 selects 38400 Bd.
    module.registers[62] = 6;
    Show();
    ClickWatchingMessageRuns("Button2");
    EXPECT_EQ(statuses, ReadTexts({0, 50, 100}));
    EXPECT_EQ(RegisterRequests(), (std::vector<Sent>{ReadOf(63), ReadOf(62)}));
    // Two reads leave a single gap for messages to run, and none follows the last one.
    EXPECT_EQ(messageRuns, (std::vector<size_t>{1}));
    EXPECT_EQ(EditText("Edit1"), "42");
    EXPECT_EQ(Baud()->currentText(), "38400 Bd");
    EXPECT_EQ(dialog->WorkingImage().Address, 42);
    EXPECT_EQ(dialog->WorkingImage().BaudIndex, 6);
    // What was read stays in the dialog's working image; the record's image keeps the defaults.
    EXPECT_EQ(data.Image, data::DefaultImage());
}

TEST_F(NastavAdrTest, WriteChecksEachRegisterAndLetsMessagesRunBetweenAllFour) {
    Show();
    // A leading $ marks a hexadecimal number: $C8 = 12 * 16 + 8 = 200, the value expected in
    // register 63.
    SetEdit("Edit1", "$C8");
    Baud()->setCurrentIndex(7);
    ClickWatchingMessageRuns("Button1");
    QStringList expected{" "};
    expected << WriteTexts({0, 50, 100});
    EXPECT_EQ(statuses, expected);
    EXPECT_EQ(RegisterRequests(),
              (std::vector<Sent>{WriteOf(63, 200), ReadOf(63), WriteOf(62, 7), ReadOf(62)}));
    // Four requests have three gaps, including those between a write and its own read-back.
    EXPECT_EQ(messageRuns, (std::vector<size_t>{1, 2, 3}));
    EXPECT_EQ(data.Image, data::DefaultImage());
}

TEST_F(NastavAdrTest, FailedReadOfTheRateShowsTheNewAddressWithTheOldRate) {
    module.registers[63] = 42;
    // Request 0 reads the address and succeeds; request 1, the rate, fails, so the widgets show
    // one new and one old value.
    module.FailAt(1, 5);
    Show();
    Click("Button2");
    EXPECT_EQ(statuses, ReadProgress({0, 50}) << LinkErrorShown(5));
    EXPECT_EQ(module.requests.size(), 2u);
    EXPECT_EQ(EditText("Edit1"), "42");
    EXPECT_EQ(Baud()->currentText(), "9600 Bd");
}

// The journal's final entry has the settings that reached the module and the window's text.
TEST_F(NastavAdrTest, FailedTransactionEndsTheWrite) {
    // Sends 0 and 1 write and read back the address, 2 and 3 the rate. The address counts as
    // written only after its read-back, so a failure at send 1 still leaves the list empty, and a
    // failure at 3 leaves out the rate.
    const struct {
        size_t failingSend;
        QStringList progress;
        std::vector<std::string> written;
    } cases[] = {
        {0, WriteProgress({0}), {}},
        {1, WriteProgress({0}), {}},
        {2, WriteProgress({0, 50}), {"address"}},
        {3, WriteProgress({0, 50}), {"address"}},
    };
    testsupport::ScratchDirectory scratch;
    for (const auto& c : cases) {
        // A journal of its own for each case keeps the entry count at two: one made before the
        // write and one with its outcome.
        const testsupport::JournalFile journal(
            scratch.PathOf("journal" + std::to_string(c.failingSend) + ".jsonl"));
        fixtures::FakeModule failing(driver);
        failing.FailAt(c.failingSend, 5);
        Show();
        SetEdit("Edit1", "9");
        Click("Button1");
        QStringList expected{" "};
        expected << c.progress << LinkErrorShown(5);
        EXPECT_EQ(statuses, expected) << c.failingSend;
        // Nothing is sent after the failing request, neither a retry nor the next register.
        EXPECT_EQ(failing.requests.size(), c.failingSend + 1);
        // The working image takes the typed address before anything is sent, so it holds 9 even
        // when the first send fails.
        EXPECT_EQ(dialog->WorkingImage().Address, 9);
        EXPECT_EQ(EditText("Edit1"), "9");
        const std::vector<journal::Entry> entries = journal.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].outcome, journal::Outcome::Failed);
        EXPECT_EQ(QString::fromStdString(" " + entries[1].detail), LinkErrorShown(5));
        std::vector<std::string> written;
        for (const journal::Change& change : entries[1].changes) {
            written.push_back(change.name);
        }
        EXPECT_EQ(written, c.written) << c.failingSend;
    }
}

TEST_F(NastavAdrTest, AddressReadBackMismatchLeavesTheRateUnwritten) {
    // The module accepts the write of 5 but answers 99 when asked, so the driver reports no error
    // and only the comparison catches it.
    module.ReadBackOverride(63, 99);
    Show();
    SetEdit("Edit1", "5");
    Click("Button1");
    EXPECT_EQ(statuses.last(), kMismatchText);
    EXPECT_EQ(RegisterRequests(), (std::vector<Sent>{WriteOf(63, 5), ReadOf(63)}));
}

TEST_F(NastavAdrTest, InvalidAddressIsRefusedBeforeTheRateIsLookedAt) {
    // Besides values just outside 0 to 255, this covers empty text, a trailing space, trailing
    // letters and a negative hexadecimal number.
    for (const char* text : {"256", "-1", "", "17 ", "12a", "-$10"}) {
        Show();
        SetEdit("Edit1", text);
        Baud()->setCurrentIndex(0);
        Click("Button1");
        EXPECT_EQ(statuses, QStringList{kAddressMessage}) << text;
        // The selected rate must not reach the working image either, which shows that the check
        // stops at the address.
        EXPECT_EQ(dialog->WorkingImage(), data.Image) << text;
    }
    EXPECT_TRUE(module.requests.empty());
}

TEST_F(NastavAdrTest, RateAboveTheListShowsNoSelectionAndBlocksWriting) {
    module.registers[63] = 3;
    // The list has nine entries, so 8 is its last index and 9 is the first value without a rate.
    // The image keeps the 9 while the box shows no selection.
    module.registers[62] = 9;
    Show();
    Click("Button2");
    EXPECT_EQ(dialog->WorkingImage().BaudIndex, 9);
    EXPECT_EQ(Baud()->currentIndex(), -1);
    // The status says what the empty list stands for, and why it cannot be written back.
    EXPECT_EQ(dialog->StatusText(),
              Utf8(" Konfigurace přečtena, okno nezapíše zpět: Komunikační rychlost = index 9 "
                   "(mimo rozsah)."));
    const auto* panel = dialog->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->toolTip().contains(Utf8("600 Bd až 115200 Bd")))
        << panel->toolTip().toStdString();
    // Requests and statuses of the read are dropped so that the checks below see only the write.
    module.requests.clear();
    statuses.clear();

    SetEdit("Edit1", "5");
    Click("Button1");
    EXPECT_EQ(statuses, QStringList{kBaudMessage});
    // The address is taken over before the rate is checked, so it changes in the working image
    // although nothing is sent.
    EXPECT_EQ(dialog->WorkingImage().Address, 5);
    EXPECT_TRUE(module.requests.empty());

    Click("Button3");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(data.Image, data::DefaultImage());
}

} // namespace
