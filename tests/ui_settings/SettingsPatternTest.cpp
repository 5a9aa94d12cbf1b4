// What every settings dialog does alike: the record's image on showing, the connection test,
// "Ok" and "Cancel", and Enter and Escape.
#include "config/model/LinkChoice.h"
#include "journal/SettingValue.h"
#include "tests/support/JournalFile.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/ui_settings/SettingsDialogFixture.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>

#include <chrono>
#include <set>
#include <thread>

namespace {

// Per dialog: a valid change in the window and the image it gives, and an invalid entry.
template <typename Dialog> struct Traits;

// Two registers, each written and read back, make four requests. An address of 200 is accepted,
// 256 is refused.
template <> struct Traits<ui::settings::TForm12> {
    static const config::model::TransferPlan& Plan() { return config::model::AddressPlan(); }
    static constexpr size_t kWriteRequests = 4;
    static void MakeValidChange(QWidget& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText("200");
    }
    static void ExpectValidChange(const data::ConfigImage& image) { EXPECT_EQ(image.Address, 200); }
    static void MakeInvalidEntry(QWidget& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText("256");
    }
};

// Three registers with a read-back each make six requests.
template <> struct Traits<ui::settings::TForm14> {
    static const config::model::TransferPlan& Plan() { return config::model::DigitalIoPlan(); }
    static constexpr size_t kWriteRequests = 6;
    static void MakeValidChange(QWidget& dialog) {
        dialog.findChild<QCheckBox*>("CheckBox65")->setChecked(true);
    }
    static void ExpectValidChange(const data::ConfigImage& image) {
        EXPECT_EQ(image.DoutInitial, 1u);
        // The record's default also has bits 8-31 set; taking the boxes leaves the low eight, so
        // this holds although the change did not touch the input negation.
        EXPECT_EQ(image.DinNegation, 0xFFu);
    }
    static void MakeInvalidEntry(QWidget&) {} // no entry of this dialog can be refused
};

// 26 registers with a read-back each make 52 requests. The invalid entry is one above the largest
// limit, 8388607, and sits in another edit than the valid change, so both can be in the window
// together.
template <> struct Traits<ui::settings::TForm4> {
    static const config::model::TransferPlan& Plan() { return config::model::FrequencyPlan(); }
    static constexpr size_t kWriteRequests = 52;
    static void MakeValidChange(QWidget& dialog) {
        dialog.findChild<QLineEdit*>("Edit1")->setText("1000");
    }
    static void ExpectValidChange(const data::ConfigImage& image) { EXPECT_EQ(image.K1, 1000); }
    static void MakeInvalidEntry(QWidget& dialog) {
        dialog.findChild<QLineEdit*>("Edit7")->setText("8388608");
    }
};

// Each test below runs once per dialog in Dialogs. Members of the fixture need "this->" because
// the base class depends on the template parameter.
template <typename Dialog> class SettingsPatternTest : public SettingsDialogTest<Dialog> {};

using Dialogs =
    ::testing::Types<ui::settings::TForm12, ui::settings::TForm14, ui::settings::TForm4>;
TYPED_TEST_SUITE(SettingsPatternTest, Dialogs);

TYPED_TEST(SettingsPatternTest, ShowingTakesTheRecordsImageAndReadsNothing) {
    this->data.Image.Address = 33;
    this->data.Image.K1 = 77;
    this->dialog->SetData(&this->data);
    this->dialog->SetLink(&this->toolLink);
    this->dialog->show();
    EXPECT_EQ(this->dialog->WorkingImage(), this->data.Image);
    EXPECT_EQ(this->dialog->StatusText(), " ");
    EXPECT_TRUE(this->module.requests.empty());
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(this->dialog->size(), this->dialog->minimumSize());
    EXPECT_EQ(this->dialog->size(), this->dialog->maximumSize());
}

// Connected clear, then a zero handle: the buttons say so, the operations themselves are silent.
TYPED_TEST(SettingsPatternTest, WithoutALinkOnlyTheNotConnectedTextIsShown) {
    const uint32_t handle = this->data.LinkHandle;
    // First the flag is clear with a handle still present, then the flag is set with a zero
    // handle. Either one counts as not connected.
    for (const bool connectedWithoutHandle : {false, true}) {
        this->data.Connected = connectedWithoutHandle;
        this->data.LinkHandle = connectedWithoutHandle ? 0 : handle;
        this->Show();
        // The invalid entry brings up no message of its own: the connection is tested before the
        // entries are validated.
        Traits<TypeParam>::MakeInvalidEntry(*this->dialog);
        for (const char* button : {"Button1", "Button2"}) {
            this->Click(button);
            EXPECT_EQ(this->statuses, QStringList{kNotConnectedText}) << button;
            this->statuses.clear();
        }
        data::ConfigImage image = data::DefaultImage();
        // A marker that differs from the record's address, to show that neither call alters the
        // image passed in.
        image.Address = 99;
        this->dialog->PrectiData(image);
        this->dialog->ZapisData(image);
        EXPECT_TRUE(this->statuses.isEmpty());
        EXPECT_EQ(image.Address, 99);
        EXPECT_TRUE(this->module.requests.empty());
        // The refused clicks have not taken any entry from the window either.
        EXPECT_EQ(this->dialog->WorkingImage(), this->data.Image);
    }
    // The session must get its handle back before TearDown; with the zero from the last round the
    // open link would not be the one closed.
    this->data.LinkHandle = handle; // closed by TearDown
}

// Every write is on record: before the first request an "interrupted" entry with the dialog's
// settings, after the last the outcome; the window shows what it always shows. A journal that
// cannot be written refuses the write before anything is sent.
TYPED_TEST(SettingsPatternTest, AWriteIsOnRecordAndAnUnwritableJournalRefusesIt) {
    testsupport::ScratchDirectory scratch;
    {
        const testsupport::JournalFile journal(scratch.PathOf("state/journal.jsonl"));
        this->Show();
        Traits<TypeParam>::MakeValidChange(*this->dialog);
        // One click gives two journal entries with the same id. If the program stopped midway, the
        // first would remain as the record of an interrupted write.
        this->Click("Button1");
        EXPECT_EQ(this->statuses.last(), Utf8(" Konfigurace zapsána."));
        EXPECT_EQ(this->module.requests.size(), Traits<TypeParam>::kWriteRequests);

        const std::vector<journal::Entry> entries = journal.Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].outcome, journal::Outcome::Interrupted);
        EXPECT_EQ(entries[1].outcome, journal::Outcome::Ok);
        EXPECT_EQ(entries[1].id, entries[0].id);
        // A line's settings are a JSON object: by name, in no order of their own.
        std::set<std::string> names;
        for (const config::model::TransferStep& step : Traits<TypeParam>::Plan().steps) {
            // A setting wider than a byte has one step per byte; its last step stands for it, so
            // K1 with two registers gives one name.
            if (step.IsLastByte()) {
                names.insert(step.setting->name);
            }
        }
        for (const journal::Entry& entry : entries) {
            EXPECT_EQ(entry.program, "rt417");
            EXPECT_EQ(entry.address, kTestModuleAddress);
            EXPECT_EQ(entry.link,
                      config::model::LinkChoiceText(*config::model::LinkChoiceOf(this->data)));
            std::set<std::string> journalled;
            for (const journal::Change& change : entry.changes) {
                journalled.insert(change.name);
                // The name in the journal must lead back to a known setting, whose getter supplies
                // the value to compare with.
                const config::model::Setting& setting = *config::model::FindSetting(change.name);
                // Nothing is read before the write.
                EXPECT_TRUE(change.before.is_null());
                EXPECT_EQ(change.after, journal::SettingValue(
                                            setting, setting.get(this->dialog->WorkingImage())));
            }
            // Both entries list the whole plan, including settings that MakeValidChange left
            // alone.
            EXPECT_EQ(journalled, names);
        }
    }
    // The dialog is still open with the same valid entries, so the journal is the one thing that
    // can stop this second write.
    const testsupport::JournalFile journal(testsupport::kUnwritableJournal);
    this->module.requests.clear();
    this->statuses.clear();
    this->Click("Button1");
    EXPECT_TRUE(this->module.requests.empty());
    EXPECT_EQ(this->dialog->StatusText(), Utf8(ui::common::ModuleWindow::kJournalRefusedText));
    // The journal's place and the reason in the panel's tooltip.
    const QLabel* panel =
        this->dialog->template findChild<QStatusBar*>("StatusBar1")->template findChild<QLabel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->toolTip().contains(QString::fromUtf8(testsupport::kUnwritableJournal)));
}

TYPED_TEST(SettingsPatternTest, WithoutTheRecordNothingHappensAndOkStaysOpen) {
    // Calls show directly, because the fixture's Show would hand over the record and the link.
    this->dialog->show();
    for (const char* button : {"Button1", "Button2", "Button3"}) {
        this->Click(button);
    }
    EXPECT_TRUE(this->statuses.isEmpty());
    EXPECT_TRUE(this->module.requests.empty());
    EXPECT_TRUE(this->dialog->isVisible());
    // Cancel needs no record and closes the window where "Ok" did not.
    this->Click("Button4");
    EXPECT_FALSE(this->dialog->isVisible());
}

TYPED_TEST(SettingsPatternTest, CancelAfterAWriteKeepsTheRecordsImage) {
    const data::ConfigImage before = this->data.Image;
    this->Show();
    Traits<TypeParam>::MakeValidChange(*this->dialog);
    this->Click("Button1");
    EXPECT_EQ(this->module.requests.size(), Traits<TypeParam>::kWriteRequests);
    EXPECT_EQ(this->statuses.last(), Utf8(" Konfigurace zapsána."));
    // The write has taken the entries into the working image, which makes the unchanged record at
    // the end meaningful.
    Traits<TypeParam>::ExpectValidChange(this->dialog->WorkingImage());
    this->Click("Button4");
    EXPECT_FALSE(this->dialog->isVisible());
    EXPECT_EQ(this->data.Image, before);
}

TYPED_TEST(SettingsPatternTest, OkCopiesValidEntriesWithoutALinkAndSendsNothing) {
    // "Ok" copies from the window to the record without using the link, so it has to work while
    // disconnected.
    this->data.Connected = false;
    this->Show();
    Traits<TypeParam>::MakeValidChange(*this->dialog);
    this->Click("Button3");
    EXPECT_FALSE(this->dialog->isVisible());
    Traits<TypeParam>::ExpectValidChange(this->data.Image);
    EXPECT_TRUE(this->module.requests.empty());
}

TYPED_TEST(SettingsPatternTest, EnterPressesNothingAndEscapeDropsTheWorkingImage) {
    const data::ConfigImage before = this->data.Image;
    this->Show();
    Traits<TypeParam>::MakeValidChange(*this->dialog);
    auto* edit = this->dialog->template findChild<QLineEdit*>("Edit1");
    // The digital input/output dialog has no Edit1, so there the keys go to the dialog itself. An
    // edit passes on the keys it does not handle to its parent, as when the user types in it.
    QWidget* target = edit != nullptr ? static_cast<QWidget*>(edit) : this->dialog.get();
    // The main Enter key and the one on the keypad have different codes. In a QDialog either would
    // normally press the default button.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(this->dialog->isVisible());
    EXPECT_TRUE(this->statuses.isEmpty());
    EXPECT_TRUE(this->module.requests.empty());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &escape);
    EXPECT_FALSE(this->dialog->isVisible());
    // Escape acts like Cancel: the changed entry is lost with the window.
    EXPECT_EQ(this->data.Image, before);
}

// Leaves out the digital input/output dialog, whose MakeInvalidEntry does nothing.
template <typename Dialog> class ValidatingDialogTest : public SettingsDialogTest<Dialog> {};

using ValidatingDialogs = ::testing::Types<ui::settings::TForm12, ui::settings::TForm4>;
TYPED_TEST_SUITE(ValidatingDialogTest, ValidatingDialogs);

TYPED_TEST(ValidatingDialogTest, OkWithAnInvalidEntryClosesWithoutCopying) {
    const data::ConfigImage before = this->data.Image;
    this->Show();
    Traits<TypeParam>::MakeValidChange(*this->dialog);
    // In the frequency dialog the valid K1 stays in place beside the bad limit, and it must not be
    // copied on its own. In the address dialog the bad entry replaces the valid one.
    Traits<TypeParam>::MakeInvalidEntry(*this->dialog);
    this->Click("Button3");
    EXPECT_FALSE(this->dialog->isVisible());
    EXPECT_EQ(this->statuses.size(), 1);
    // Longer than the single blank shown for accepted entries, so this is an error message.
    EXPECT_GT(this->statuses.value(0).size(), 1);
    EXPECT_EQ(this->data.Image, before);
}

// The dialogs that let messages run between transactions; the frequency dialog takes no input
// until its transfer has ended.
template <typename Dialog> class MessageRunningDialogTest : public SettingsDialogTest<Dialog> {};

using MessageRunningDialogs = ::testing::Types<ui::settings::TForm12, ui::settings::TForm14>;
TYPED_TEST_SUITE(MessageRunningDialogTest, MessageRunningDialogs);

// The user acts while the first transaction of "Zapsat" waits for a slow module. A close waits for
// the write's end with the dialog on screen and modal; "Ok" and a second operation are ignored.
TYPED_TEST(MessageRunningDialogTest, DuringAWriteACloseWaitsForItsEndAndOtherClicksAreIgnored) {
    ui::settings::SettingsDialog& dialog = *this->dialog;
    const auto click = [&dialog](const char* name) {
        return [&dialog, name] { dialog.findChild<QPushButton*>(name)->click(); };
    };
    struct Case {
        const char* action;
        std::function<void()> act;
        // Whether the action should have closed the dialog by the time the write's click returns.
        bool closes;
    };
    const Case cases[] = {
        {"Cancel", click("Button4"), true},
        {"Escape",
         [&dialog] {
             QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&dialog, &escape);
         },
         true},
        {"close box", [&dialog] { dialog.close(); }, true},
        {"Ok", click("Button3"), false},
        {"Přečíst", click("Button2"), false},
        {"Zapsat", click("Button1"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const data::ConfigImage before = this->data.Image;
        // Starts the count again, so the first request of this case is index 0 and triggers its
        // action.
        this->module.requests.clear();
        std::vector<bool> sentOnScreenAndModal;
        this->module.onRequest = [&](size_t index) {
            sentOnScreenAndModal.push_back(dialog.isVisible() &&
                                           QApplication::activeModalWidget() == &dialog);
            if (index == 0) {
                // Queued rather than called, so that the action arrives as a message between
                // transactions and not inside the request.
                QTimer::singleShot(0, &dialog, c.act);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        bool openAfterWrite = false;
        // Queued before exec but run by its event loop, so the record and link set below are in
        // place by then.
        QTimer::singleShot(0, &dialog, [&] {
            Traits<TypeParam>::MakeValidChange(dialog);
            // Returns after the whole write, with the queued action handled along the way.
            dialog.findChild<QPushButton*>("Button1")->click();
            openAfterWrite = dialog.isVisible();
            if (openAfterWrite) {
                // Ends exec for the ignored actions, which leave the dialog open; without it the
                // loop would wait forever.
                dialog.reject();
            }
        });
        dialog.hide();
        dialog.SetData(&this->data);
        dialog.SetLink(&this->toolLink);
        dialog.exec();
        // The callback refers to locals of this round, so it must not outlive it.
        this->module.onRequest = nullptr;

        // One true per request: no request is missing, and the dialog was not hidden before the
        // last one went out.
        EXPECT_EQ(sentOnScreenAndModal, std::vector<bool>(Traits<TypeParam>::kWriteRequests, true));
        EXPECT_EQ(this->statuses.last(), Utf8(" Konfigurace zapsána."));
        EXPECT_EQ(openAfterWrite, !c.closes);
        // Holds for the "Ok" case too: ignored during the write, it must not copy the entries.
        EXPECT_EQ(this->data.Image, before);
    }
}

} // namespace
