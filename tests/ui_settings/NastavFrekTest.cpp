/*
 * Checks the frequency input dialog, whose settings are spread over 26 one-byte registers, and the
 * single-register write function ZapisRegistr. The tests fill the fake module or the window, run a
 * read or write, and compare requests, status texts and the working image with the register table
 * and the progress figures derived from it. Wide values travel low byte first and enter the image
 * once their last byte has arrived. A write first validates the window field by field, in an order
 * that differs from the register order, and sends nothing if an entry is refused.
 */
#include "ui/settings/NastavFrek.h"
#include "links/LinkBinding.h"
#include "tests/ui_settings/SettingsDialogFixture.h"

#include <QGroupBox>
#include <QRadioButton>

namespace {

// Texts for refused entries. The one for the limits names no output, so Edit3, Edit4 and Edit8
// share it.
const QString kK1Message = Utf8(" Hodnota K1 musí být v rozsahu 1-1000.");
const QString kK2Message = Utf8(" Hodnota K2 musí být v rozsahu 1-1000.");
const QString kLimitsMessage = Utf8(" Hodnota Meze komparace musí být v rozsahu 0-8388607.");

// The registers of the 26 transfer steps, in order.
const std::vector<uint8_t> kStepRegisters = {0,  2,  3,  5,  6,  8,  10, 11, 12, 13, 14, 15, 16,
                                             18, 19, 20, 21, 22, 23, 24, 26, 27, 28, 29, 30, 31};

// Progress figures of a complete transfer: 0 before the first step, then one after each step.
// Integer division rounds down, so the 27 figures start 0, 3, 7, 11 and end with 100.
std::vector<int> StepPercents() {
    std::vector<int> percents{0};
    for (int k = 1; k <= 26; ++k) {
        percents.push_back(100 * k / 26);
    }
    return percents;
}

class NastavFrekTest : public SettingsDialogTest<ui::settings::TForm4> {
protected:
    bool Checked(const char* radio) const {
        return dialog->findChild<QRadioButton*>(radio)->isChecked();
    }
    void Check(const char* radio) { dialog->findChild<QRadioButton*>(radio)->setChecked(true); }

    // Valid entries that differ from the defaults in every field.
    void EnterNewValues() {
        // Range 1 and function 1 for each of the three outputs.
        Check("RadioButton2");
        Check("RadioButton9");
        Check("RadioButton4");
        Check("RadioButton6");
        // Edit3, 5 and 7 are the activation limits of outputs 0 to 2, Edit4, 6 and 8 the
        // deactivation limits. The values need different numbers of bytes, and "$" marks a
        // hexadecimal entry.
        const std::pair<const char*, const char*> edits[] = {
            {"Edit1", "1000"},    {"Edit2", "300"}, {"Edit3", "70000"}, {"Edit4", "8388607"},
            {"Edit5", "$123456"}, {"Edit6", "1"},   {"Edit7", "256"},   {"Edit8", "65535"},
        };
        for (const auto& [name, text] : edits) {
            SetEdit(name, text);
        }
    }
};

TEST_F(NastavFrekTest, FormShowsTheRecordsImage) {
    // Values the window cannot offer still pick a button, by their lowest bit: range 3 checks the
    // second button of its pair, function 2 the first.
    data.Image.FreqRange = 3;
    data.Image.OutFunction = {0, 1, 2};
    // The largest 32-bit value must appear as 4294967295, so the limits are shown unsigned.
    data.Image.ActLimit = {0xFFFFFFFFu, 5, 6};
    Show();
    EXPECT_EQ(dialog->windowTitle(), Utf8("Nastavení frekvenčního vstupu"));
    EXPECT_EQ(dialog->size(), QSize(471, 399));
    EXPECT_TRUE(Checked("RadioButton2"));
    EXPECT_TRUE(Checked("RadioButton8"));
    EXPECT_TRUE(Checked("RadioButton4"));
    EXPECT_TRUE(Checked("RadioButton5"));
    EXPECT_EQ(EditText("Edit1"), "1");
    EXPECT_EQ(EditText("Edit3"), "4294967295");
    EXPECT_EQ(EditText("Edit5"), "5");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("GroupBox1")->title(), " Rozsah  ");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("GroupBox5")->title(),
              Utf8(" Přepočet  ( = frekvence * K1 / K2) "));
    EXPECT_EQ(dialog->findChild<QWidget*>("Edit8")->geometry(), QRect(328, 64, 65, 21));
    EXPECT_EQ(dialog->findChild<QWidget*>("StatusBar1")->geometry(), QRect(0, 380, 471, 19));
}

TEST_F(NastavFrekTest, ReadRunsTheTransferTableBackToBackAndAssemblesWideFields) {
    // Bytes by register, low byte first: registers 2 and 3 give K1 = 0x1234 = 4660, and 5 and 6
    // give K2 = 0x03E8 = 1000. Registers 1 and 9 are not in the step table; their 0xAA must not
    // turn up in any field.
    const std::pair<uint8_t, uint8_t> values[] = {
        {0, 2},     {2, 0x34},  {3, 0x12},  {5, 0xE8},  {6, 0x03},  {8, 1},
        {10, 0x56}, {11, 0x34}, {12, 0x12}, {13, 0xFF}, {14, 0xFF}, {15, 0xFF},
        {16, 0},    {20, 0x7F}, {24, 3},    {29, 1},    {1, 0xAA},  {9, 0xAA},
    };
    for (const auto& [reg, value] : values) {
        module.registers[reg] = value;
    }
    Show();
    ClickWatchingMessageRuns("Button2");
    // A range of 2, K1 of 4660, a limit of 16777215 and a function of 3 are held by the module
    // but beyond what the window writes back: the read's last status names them.
    EXPECT_EQ(statuses.join(QLatin1Char('\n')).toStdString(),
              (ReadTexts(StepPercents())
               << Utf8(" Konfigurace přečtena, okno nezapíše zpět: Rozsah = 2 (mimo rozsah), "
                       "Přepočet K1 = 4660 (mimo rozsah), Aktivace výstupu DOUT0 = 16777215 "
                       "(mimo rozsah), Funkce výstupu DOUT2 = 3 (mimo rozsah)."))
                  .join(QLatin1Char('\n'))
                  .toStdString());
    std::vector<Sent> expected;
    for (uint8_t reg : kStepRegisters) {
        expected.push_back(ReadOf(reg));
    }
    EXPECT_EQ(RegisterRequests(), expected);
    // No messages run during this transfer, unlike in the digital input/output dialog, so the user
    // cannot act in the middle of it.
    EXPECT_TRUE(messageRuns.empty());

    const data::ConfigImage& image = dialog->WorkingImage();
    EXPECT_EQ(image.FreqRange, 2);
    EXPECT_EQ(image.K1, 4660);
    EXPECT_EQ(image.K2, 1000);
    EXPECT_EQ(image.OutFunction, (std::array<uint8_t, 3>{1, 0, 3}));
    EXPECT_EQ(image.DeactLimit, (std::array<uint32_t, 3>{1193046, 0x7F0000, 0}));
    EXPECT_EQ(image.ActLimit, (std::array<uint32_t, 3>{16777215, 0, 1}));
    // Out-of-range values stay in the image as read, while the buttons again follow the lowest
    // bit: range 2 checks RadioButton1 and function 3 checks RadioButton6.
    EXPECT_TRUE(Checked("RadioButton1"));
    EXPECT_TRUE(Checked("RadioButton9"));
    EXPECT_TRUE(Checked("RadioButton3"));
    EXPECT_TRUE(Checked("RadioButton6"));
    EXPECT_EQ(EditText("Edit1"), "4660");
    EXPECT_EQ(EditText("Edit3"), "16777215");
    EXPECT_EQ(EditText("Edit4"), "1193046");
}

// The transaction of step 9 (register 12, the top byte of DeactLimit[0]) fails.
TEST_F(NastavFrekTest, ReadStoppedInsideAFieldKeepsThatFieldAndAllLaterOnes) {
    module.registers.fill(0x11);
    data.Image.DeactLimit = {100, 200, 300};
    data.Image.ActLimit = {400, 500, 600};
    // Index 8 is the ninth request, register 12. Registers 10 and 11 have been read by then, but
    // the field is not stored without its top byte.
    module.FailAt(8, 6);
    Show();
    Click("Button2");
    std::vector<int> percents = StepPercents();
    // Nine figures remain: the starting 0 and one for each of the eight completed steps.
    percents.resize(9);
    EXPECT_EQ(statuses, ReadProgress(percents) << LinkErrorShown(6));
    EXPECT_EQ(module.requests.size(), 9u);

    const data::ConfigImage& image = dialog->WorkingImage();
    EXPECT_EQ(image.FreqRange, 0x11);
    EXPECT_EQ(image.K1, 0x1111);
    EXPECT_EQ(image.K2, 0x1111);
    EXPECT_EQ(image.OutFunction, (std::array<uint8_t, 3>{0x11, 0, 0}));
    // Still 100, not a mix of old and new bytes. The fields before it hold the new values, such as
    // K1 = 0x1111 = 4369.
    EXPECT_EQ(image.DeactLimit, data.Image.DeactLimit);
    EXPECT_EQ(image.ActLimit, data.Image.ActLimit);
    EXPECT_EQ(EditText("Edit1"), "4369");
    EXPECT_EQ(EditText("Edit4"), "100");
}

TEST_F(NastavFrekTest, WriteSendsEveryByteLowFirstWithReadBacksCarryingTheValue) {
    Show();
    EnterNewValues();
    ClickWatchingMessageRuns("Button1");
    // The blank comes from the validation, which sets it when the entries are accepted.
    QStringList expectedTexts{" "};
    expectedTexts << WriteTexts(StepPercents());
    EXPECT_EQ(statuses, expectedTexts);
    EXPECT_TRUE(messageRuns.empty());

    // 70000 = 0x011170, 8388607 = 0x7FFFFF, 0x123456, 1, 256 = 0x000100, 65535 = 0x00FFFF.
    const std::vector<uint8_t> bytes = {1,    0xE8, 0x03, 0x2C, 0x01, 1, 0xFF, 0xFF, 0x7F,
                                        0x70, 0x11, 0x01, 1,    1,    0, 0,    0x56, 0x34,
                                        0x12, 1,    0xFF, 0xFF, 0,    0, 1,    0};
    std::vector<Sent> expected;
    for (size_t k = 0; k < kStepRegisters.size(); ++k) {
        const uint8_t reg = kStepRegisters[k];
        expected.push_back(WriteOf(reg, bytes[k]));
        // The read-back repeats the written value in its last two bytes, where a plain read, as
        // built by ReadOf, sends zeros.
        expected.push_back({102, {0, reg, reg, bytes[k], bytes[k]}});
    }
    EXPECT_EQ(RegisterRequests(), expected);
    // Register 1 lies in a gap of the step table and stays untouched.
    EXPECT_EQ(module.registers[1], 0);
    // Writing to the module does not change the record.
    EXPECT_EQ(data.Image, data::DefaultImage());
}

TEST_F(NastavFrekTest, WriteEndsAtTheFirstFailingStep) {
    {
        module.FailAt(0, 5);
        Show();
        Click("Button1");
        EXPECT_EQ(statuses, (QStringList{" ", WriteProgress({0})[0], LinkErrorShown(5)}));
        EXPECT_EQ(module.requests.size(), 1u);
    }
    {
        fixtures::FakeModule mismatching(driver);
        // Register 5 is the low byte of K2 and the fourth step. 300 = 0x012C sends 0x2C, so
        // reading back 0x77 is a mismatch.
        mismatching.ReadBackOverride(5, 0x77);
        Show();
        EnterNewValues();
        Click("Button1");
        QStringList expected{" "};
        expected << WriteProgress({0, 3, 7, 11}) << kMismatchText;
        EXPECT_EQ(statuses, expected);
        // Four steps of a write and a read-back each. Index 6 is the write of register 5.
        ASSERT_EQ(mismatching.requests.size(), 8u);
        EXPECT_EQ(mismatching.requests[6].d[1], 5);
        // Bytes written before the failure stay in the module: K1 already holds 1000 = 0x03E8, and
        // nothing is rolled back.
        EXPECT_EQ(mismatching.registers[2], 0xE8);
        EXPECT_EQ(mismatching.registers[3], 0x03);
    }
}

// Each case starts from valid entries, spoils or changes one edit and clicks the write button.
// Fields ahead of the refused one are already in the working image by then; the refused one and
// those after it keep the record's values.
TEST_F(NastavFrekTest, ValidationTakesTheFieldsBeforeTheFirstFailingOne) {
    // Fields in the order they are taken from the window.
    const auto fieldsTaken = [](const data::ConfigImage& image, const data::ConfigImage& before) {
        // A field counts as taken when it differs from the record's, which works because
        // EnterNewValues changes every field. Per output the activation limit comes before the
        // deactivation limit, the reverse of the register order.
        const bool taken[] = {
            image.FreqRange != before.FreqRange,
            image.K1 != before.K1,
            image.K2 != before.K2,
            image.OutFunction != before.OutFunction,
            image.ActLimit[0] != before.ActLimit[0],
            image.DeactLimit[0] != before.DeactLimit[0],
            image.ActLimit[1] != before.ActLimit[1],
            image.DeactLimit[1] != before.DeactLimit[1],
            image.ActLimit[2] != before.ActLimit[2],
            image.DeactLimit[2] != before.DeactLimit[2],
        };
        int count = 0;
        // Counts the unbroken run of taken fields from the start. With Edit4 refused these are the
        // range, K1, K2, the functions and the first activation limit: 5.
        while (count < 10 && taken[count]) {
            ++count;
        }
        return count;
    };
    const struct {
        const char* edit;
        const char* text;
        QString message;
        int fieldsTaken;
    } cases[] = {
        {"Edit1", "0", kK1Message, 1},
        {"Edit1", "1001", kK1Message, 1},
        {"Edit1", "-5", kK1Message, 1},
        {"Edit1", "abc", kK1Message, 1},
        {"Edit1", "", kK1Message, 1},
        {"Edit2", "1001", kK2Message, 2},
        {"Edit3", "8388608", kLimitsMessage, 4},
        {"Edit4", "8388608", kLimitsMessage, 5},
        {"Edit4", "-1", kLimitsMessage, 5},
        {"Edit8", "x", kLimitsMessage, 9},
        {"Edit8", "8388607", " ", 10},
    };
    for (const auto& c : cases) {
        Show();
        EnterNewValues();
        SetEdit(c.edit, c.text);
        Click("Button1");
        // Ten taken fields mean nothing was refused. The write then sends 26 registers with two
        // requests each, 52 in all; otherwise none.
        const bool valid = c.fieldsTaken == 10;
        EXPECT_EQ(statuses.value(0), c.message) << c.edit << " " << c.text;
        EXPECT_EQ(fieldsTaken(dialog->WorkingImage(), data.Image), c.fieldsTaken)
            << c.edit << " " << c.text;
        EXPECT_EQ(module.requests.size(), valid ? 52u : 0u) << c.edit << " " << c.text;
        // Show does not clear the recorded requests, so the next case would count these too.
        module.requests.clear();
    }
}

// Calls the function directly, without a dialog. It returns 0 for success, 9 when the read-back
// differs, and otherwise the link's own error code.
TEST(ZapisRegistr, ReportsTheFailedTransactionOrTheMismatch) {
    fixtures::ScriptedDriver driver;
    data::TData data;
    data::SetDefaults(&data);
    links::RecordSession toolLink(data);
    // Connecting comes first because the calls below take the link kind and handle from the
    // record.
    ASSERT_EQ(fixtures::ConnectForTest(toolLink), 0u);
    std::string text = "old";
    {
        // Each block has its own module, so an override or failure set in one does not reach the
        // next.
        fixtures::FakeModule module(driver);
        EXPECT_EQ(ui::settings::ZapisRegistr(data.LinkKind, data.LinkHandle, 3, 21, 0x42, text), 0);
        // Success empties the text, so an old message does not linger.
        EXPECT_EQ(text, "");
        EXPECT_EQ(module.registers[21], 0x42);
        ASSERT_EQ(module.requests.size(), 2u);
        EXPECT_EQ(module.requests[1].command, 102);
        EXPECT_EQ(module.requests[1].d, (std::array<uint8_t, 5>{0, 21, 21, 0x42, 0x42}));
    }
    {
        fixtures::FakeModule module(driver);
        module.ReadBackOverride(21, 0x43);
        EXPECT_EQ(ui::settings::ZapisRegistr(data.LinkKind, data.LinkHandle, 3, 21, 0x42, text), 9);
        EXPECT_EQ(text, Utf8("Chyba zápisu dat.").toStdString());
    }
    {
        fixtures::FakeModule module(driver);
        module.FailAt(0, 12);
        EXPECT_EQ(ui::settings::ZapisRegistr(data.LinkKind, data.LinkHandle, 3, 21, 0x42, text),
                  12);
        EXPECT_EQ(text, links::MessageText(data.LinkKind, 12));
        // After a failed write there is no read-back.
        EXPECT_EQ(module.requests.size(), 1u);
    }
}

} // namespace
