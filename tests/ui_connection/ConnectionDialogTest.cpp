/*
 * Drives the connection form through its child widgets, found by object name, and checks the texts
 * it shows, the record it writes and the driver calls it makes. The fixture joins one record, one
 * link session and one form, and a scripted driver stands in for the real library. A typical test
 * picks a driver, sets the record, shows the form, fills in boxes and presses Button1. It then
 * compares the status line, the record and the logged Init, SetConfig, Send and Done calls. The
 * driver has to be in place before the press, and the record has to be set before the form is
 * shown.
 */
#include "ui/connection/Pripojeni.h"

#include "data/ProgramData.h"
#include "drivers/core/DriverCodes.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/RecordSession.h"
#include "tests/fixtures/FakeModule.h"
#include "tests/fixtures/ScriptedDriver.h"
#include "tests/support/ScratchDirectory.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

const QString kInitFailed = QStringLiteral("Chyba inicializace připojení - ");
// The three trailing spaces are part of the text: the module's identification is appended
// directly, and some tests compare the whole line.
const QString kConnected = QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ");

// Each test gets a new record, session and form. No driver exists until a test calls UseDriver, so
// a test can also run without one.
class ConnectionDialog : public ::testing::Test {
protected:
    void SetUp() override {
        data::SetDefaults(&data);
        // Nothing in the tests may reach the factory address.
        data.IpAddress = "127.0.0.1";
        form.SetLink(&toolLink);
    }

    // Shown as the main window shows it: record and link first.
    void Show() {
        // Showing fills the boxes from the record, so tests that need another kind set
        // data.LinkKind before they call Show.
        form.SetData(&data);
        form.show();
    }
    fixtures::ScriptedDriver& UseDriver(uint8_t kind) {
        // Replaces any earlier driver, which ends its call log and invalidates references to it.
        // Tests that call this once per row can therefore compare call counts without a baseline.
        driver.emplace(kind);
        return *driver;
    }
    // click() runs the connected handlers before it returns, so the record and the status line can
    // be checked on the next line.
    void Press() { form.findChild<QPushButton*>("Button1")->click(); }

    QLineEdit* Edit(const char* name) { return form.findChild<QLineEdit*>(name); }
    QComboBox* Combo(const char* name) { return form.findChild<QComboBox*>(name); }
    QLabel* Label(const char* name) { return form.findChild<QLabel*>(name); }
    // Needs an earlier UseDriver, as the optional is dereferenced unchecked.
    size_t CallCount(const char* entry) const { return driver->Calls(entry).size(); }

    // Declaration order matters: toolLink is built on data, and form, which is given pointers to
    // both, comes last and so is destroyed first.
    data::TData data{};
    links::RecordSession toolLink{data};
    std::optional<fixtures::ScriptedDriver> driver;
    ui::connection::TForm2 form;
};

TEST_F(ConnectionDialog, ShowingLaysOutTheFieldsOfTheRecordedKind) {
    struct Row {
        uint8_t kind;
        uint16_t isaBase;
        int selection;
        const char* label3; // nullptr: first parameter hidden
        const char* edit2;
        bool lanFields;
    };
    // The base address is shown as at least three hex digits and an "h": 0x1A is padded to "01Ah",
    // while 0xABCD keeps its four digits.
    const Row rows[] = {
        {0, 0x300, 0, "Číslo portu COMx", "1", false},
        {1, 0x300, 1, "Bázová adresa KD-418", "300h", false},
        {1, 0x1A, 1, "Bázová adresa KD-418", "01Ah", false},
        {1, 0xABCD, 1, "Bázová adresa KD-418", "ABCDh", false},
        {2, 0x300, 2, nullptr, nullptr, false},
        {3, 0x300, 3, nullptr, nullptr, false},
        {4, 0x300, 4, "IP adresa", "127.0.0.1", true},
        {0xFF, 0x300, -1, nullptr, nullptr, false}, // kept as 7: no item
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        data.LinkKind = row.kind;
        data.IsaBaseAddress = row.isaBase;
        data.ModuleAddress = 17;
        data.BaudRate = 19200;
        // A new form for each row, so no text or visibility is carried over from the kind before.
        ui::connection::TForm2 shown;
        shown.SetData(&data);
        shown.show();

        // Showing reduces the recorded kind to its low three bits in the record itself: 0xFF
        // becomes 7, which matches no item and leaves the selection at -1.
        EXPECT_EQ(data.LinkKind, row.kind & 7);
        EXPECT_EQ(shown.findChild<QComboBox*>("ComboBox2")->currentIndex(), row.selection);
        EXPECT_EQ(shown.findChild<QLineEdit*>("Edit1")->text(), "17");
        EXPECT_EQ(shown.findChild<QComboBox*>("ComboBox1")->currentIndex(), 5);
        EXPECT_EQ(shown.StatusText(), QString::fromStdString(data.StatusText));

        auto* label3 = shown.findChild<QLabel*>("Label3");
        auto* edit2 = shown.findChild<QLineEdit*>("Edit2");
        // isVisible() is true only when the parents are visible too, so these checks depend on the
        // form having been shown.
        EXPECT_EQ(label3->isVisible(), row.label3 != nullptr);
        EXPECT_EQ(edit2->isVisible(), row.label3 != nullptr);
        if (row.label3 != nullptr) {
            EXPECT_EQ(label3->text(), QString::fromUtf8(row.label3));
            EXPECT_EQ(edit2->text(), QString::fromUtf8(row.edit2));
        }
        // Looked up as QWidget, so one loop covers the labels and the edit boxes.
        for (const char* name : {"Label6", "Edit3", "Label7", "Edit4"}) {
            EXPECT_EQ(shown.findChild<QWidget*>(name)->isVisible(), row.lanFields) << name;
        }
        if (row.lanFields) {
            EXPECT_EQ(shown.findChild<QLabel*>("Label6")->text(), "UDP port");
            EXPECT_EQ(shown.findChild<QLineEdit*>("Edit3")->text(), "5000");
            EXPECT_EQ(shown.findChild<QLabel*>("Label7")->text(), "UDP timeout");
            EXPECT_EQ(shown.findChild<QLineEdit*>("Edit4")->text(), "100");
        }
    }
}

TEST_F(ConnectionDialog, PickingAKindLaysOutItsFieldsAndLeavesTheRecord) {
    Show();
    Combo("ComboBox2")->setCurrentIndex(4);
    // The record still holds its default kind: picking an item changes only the layout, and the
    // kind is recorded when Button1 is pressed.
    EXPECT_EQ(data.LinkKind, 0);
    EXPECT_EQ(Label("Label3")->text(), "IP adresa");
    EXPECT_EQ(Edit("Edit2")->text(), "127.0.0.1");
    EXPECT_TRUE(Edit("Edit4")->isVisible());

    Combo("ComboBox2")->setCurrentIndex(3);
    EXPECT_FALSE(Edit("Edit2")->isVisible());
    EXPECT_FALSE(Edit("Edit3")->isVisible());

    // Text set while the box is hidden shows what an unknown kind does: the first parameter's box
    // comes back with its text untouched, while the LAN boxes stay hidden.
    Edit("Edit2")->setText("kept");
    Combo("ComboBox2")->setCurrentIndex(-1);
    EXPECT_EQ(form.StatusText(), "Neznámý typ rozhraní");
    EXPECT_TRUE(Edit("Edit2")->isVisible());
    EXPECT_EQ(Edit("Edit2")->text(), "kept");
    EXPECT_FALSE(Edit("Edit3")->isVisible());
}

TEST_F(ConnectionDialog, ModuleAddressIsTheLow8BitsOfTheTypedInteger) {
    struct Row {
        const char* typed;
        uint8_t address;
    };
    // Text that is no integer counts as 0. Otherwise the low byte is kept: 300 is 256 + 44 and
    // gives 44, and -1 gives 255. A leading space is accepted, and "$" marks hex, so " $1F" is 31.
    const Row rows[] = {{"abc", 0}, {"300", 44}, {" $1F", 31}, {"-1", 255}, {"", 0}};
    fixtures::ScriptedDriver& scripted = UseDriver(data::kLinkLan);
    data.LinkKind = data::kLinkLan;
    Show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // A new module for each row, so requests holds just the three identification reads of this
        // press.
        fixtures::FakeModule module(scripted);
        Edit("Edit1")->setText(row.typed);
        Press();
        // The box is rewritten with the address really used, so the user sees 44 after typing 300.
        EXPECT_EQ(Edit("Edit1")->text(), QString::number(row.address));
        ASSERT_EQ(module.requests.size(), 3u);
        for (const fixtures::SentRequest& request : module.requests) {
            EXPECT_EQ(request.address, row.address);
        }
        EXPECT_EQ(data.ModuleAddress, row.address);
    }
}

TEST_F(ConnectionDialog, ComPortNumberFromItsEditBox) {
    struct Row {
        const char* typed;
        uint32_t param; // also the text the box then reads
        uint8_t portNumber;
    };
    // The number is cut twice. The driver and the box get the low 16 bits, 70000 - 65536 = 4464,
    // and the record's port number gets the low 8 bits of that, 4464 - 17 * 256 = 112. Empty or
    // non-numeric text falls back to 1.
    const Row rows[] = {{"", 1, 1}, {"x", 1, 1}, {"3", 3, 3}, {"70000", 4464, 112}};
    UseDriver(data::kLinkCom);
    Show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Edit("Edit2")->setText(row.typed);
        Press();
        EXPECT_EQ(Edit("Edit2")->text(), QString::number(row.param));
        EXPECT_EQ(data.ComPortNumber, row.portNumber);
        EXPECT_EQ(data.OpenParams[0], static_cast<intptr_t>(row.param));
        const FixtureCall init = driver->Calls("Init").back();
        // A COM port is passed as a plain number in args[0], unlike the LAN parameters, which
        // arrive as shape 2 with a text and cells.
        EXPECT_EQ(init.initShape, 0);
        EXPECT_EQ(init.args[0], row.param);
    }
}

TEST_F(ConnectionDialog, IsaBaseAddressIsThreeHexDigitsAndASuffix) {
    struct Row {
        const char* typed;
        uint16_t base;
        const char* shown;
    };
    // The last character is dropped whatever it is, and exactly three hex digits must remain.
    // "abcx" gives ABC, but "310" leaves only "31" and "1000h" leaves four digits, so both fall
    // back to 300h.
    const Row rows[] = {
        {"310h", 0x310, "310h"},  {"310", 0x300, "300h"},  {"31Gh", 0x300, "300h"},
        {"1000h", 0x300, "300h"}, {"abcx", 0xABC, "ABCh"}, {"", 0x300, "300h"},
    };
    UseDriver(data::kLinkIsa);
    data.LinkKind = data::kLinkIsa;
    Show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        Edit("Edit2")->setText(QString::fromUtf8(row.typed));
        Press();
        EXPECT_EQ(Edit("Edit2")->text(), row.shown);
        EXPECT_EQ(data.IsaBaseAddress, row.base);
        EXPECT_EQ(driver->Calls("Init").back().args[0], row.base);
    }
}

TEST_F(ConnectionDialog, LanEntriesAreCheckedInOrderAndTakenOneByOne) {
    struct Row {
        const char* ip;
        const char* port;
        const char* timeout;
        const char* refusal; // nullptr: accepted
        uint32_t udpPort;    // in the record afterwards
        uint32_t udpTimeout;
    };
    // The order is address, port, timeout, and each accepted entry is recorded before the next is
    // checked. With port "6000" and timeout "65536" the record therefore ends with the new port
    // 6000 and the default timeout 100. Leading spaces and "$" hex are accepted, a trailing space
    // is not, and both numbers must lie within 0 to 65535.
    const Row rows[] = {
        {"127.0.0.1", "65535", "0", nullptr, 65535, 0},
        {"127.0.0.1", " 5000", "$FFFF", nullptr, 5000, 65535},
        {"127.0.0.1", "65536", "7", "Neplatný UDP port", 5000, 100},
        {"127.0.0.1", "-1", "7", "Neplatný UDP port", 5000, 100},
        {"127.0.0.1", "5000 ", "7", "Neplatný UDP port", 5000, 100},
        {"127.0.0.1", "6000", "65536", "Neplatný UDP timeout", 6000, 100},
        {"127.0.0.1", "6000", "", "Neplatný UDP timeout", 6000, 100},
        {"", "6000", "7", "Neplatná IP adresa", 5000, 100},
    };
    UseDriver(data::kLinkLan);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.ip) + "|" + row.port + "|" + row.timeout);
        data::SetDefaults(&data);
        data.IpAddress = "127.0.0.2";
        data.LinkKind = data::kLinkLan;
        form.SetData(&data);
        // Called directly to reload the boxes from the record just reset, since this test never
        // shows the form.
        form.FormShow();
        Edit("Edit2")->setText(row.ip);
        Edit("Edit3")->setText(row.port);
        Edit("Edit4")->setText(row.timeout);
        // One driver serves all rows, so a refusal is proved by an unchanged Init count and not by
        // a count of zero.
        const size_t initsBefore = CallCount("Init");
        Press();

        // The kind is in the record even after a refusal.
        EXPECT_EQ(data.LinkKind, data::kLinkLan);
        EXPECT_EQ(data.UdpPort, row.udpPort);
        EXPECT_EQ(data.UdpTimeout, row.udpTimeout);
        EXPECT_EQ(data.IpAddress, *row.ip ? "127.0.0.1" : "127.0.0.2");
        if (row.refusal != nullptr) {
            EXPECT_EQ(form.StatusText(), QString::fromUtf8(row.refusal));
            EXPECT_EQ(CallCount("Init"), initsBefore);
            EXPECT_FALSE(data.Connected);
            continue;
        }
        EXPECT_TRUE(form.StatusText().startsWith(kConnected));
        const FixtureCall init = driver->Calls("Init").back();
        EXPECT_EQ(init.initShape, 2);
        EXPECT_STREQ(init.text, "127.0.0.1");
        EXPECT_EQ(init.cells[1], static_cast<intptr_t>(row.udpPort));
        EXPECT_EQ(init.cells[2], static_cast<intptr_t>(row.udpTimeout));
        // The cells after the port and the timeout must reach the driver as zeros.
        for (int cell = 3; cell < 16; ++cell) {
            EXPECT_EQ(init.cells[cell], 0) << cell;
        }
    }
}

TEST_F(ConnectionDialog, EditBoxesNeverKeepALineBreak) {
    data.LinkKind = data::kLinkLan;
    Show();
    const struct {
        const char* before; // the box's text, the cursor at '|'
        const char* inserted;
        const char* after;
    } rows[] = {
        {"|", "127.0.0.1\n", "127.0.0.1"},
        {"|", "127.0.0.1\r\n", "127.0.0.1"},
        {"|", "127.0.0.1\nrest\nmore", "127.0.0.1"},
        {"12|.0.0.1", "7\n", "127.0.0.1"},
        {"5|00", "\n0", "500"},
        {"|",
         "1\u2028"
         "2",
         "1"},
        {"|", "\n", ""},
        {"|", "127.0.0.1", "127.0.0.1"},
    };
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"}) {
        QLineEdit* edit = Edit(name);
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(name) + " " + row.inserted);
            const QString before = QString::fromUtf8(row.before);
            edit->setText(QString(before).remove(u'|'));
            // The marker's index in the original text equals the number of characters before it,
            // so it is also the cursor position once the marker is removed.
            edit->setCursorPosition(static_cast<int>(before.indexOf(u'|')));
            // As a paste or a drop inserts it.
            edit->insert(QString::fromUtf8(row.inserted));
            EXPECT_EQ(edit->text(), QString::fromUtf8(row.after));
        }
    }
    // The case of the report: the LAN address pasted with its line end connects and is recorded
    // without it.
    UseDriver(data::kLinkLan);
    Edit("Edit2")->clear();
    // Goes through insert() like the rows above, because that is the path a pasted line end takes.
    Edit("Edit2")->insert(QStringLiteral("127.0.0.1\n"));
    Edit("Edit3")->setText(QStringLiteral("5000"));
    Edit("Edit4")->setText(QStringLiteral("100"));
    Press();
    EXPECT_TRUE(form.StatusText().startsWith(kConnected)) << form.StatusText().toStdString();
    EXPECT_EQ(data.IpAddress, "127.0.0.1");
}

TEST_F(ConnectionDialog, SetConfigGetsTheRateAndTimingOfTheChosenBaud) {
    struct Row {
        int selection;
        uint32_t rate;
        uint32_t timing;
    };
    // Having no selection behaves like index 4: 9600 with timing 13.
    const Row rows[] = {{0, 600, 100}, {4, 9600, 13}, {8, 115200, 5}, {-1, 9600, 13}};
    // Init reports success and handle 7, which SetConfig must then be called with.
    UseDriver(data::kLinkLan).SetInit(0, 7);
    data.LinkKind = data::kLinkLan;
    Show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.selection);
        Combo("ComboBox1")->setCurrentIndex(row.selection);
        Press();
        const FixtureCall config = driver->Calls("SetConfig").back();
        EXPECT_EQ(config.handle, 7u);
        EXPECT_EQ(config.args[0], row.rate);
        EXPECT_EQ(config.args[1], row.timing);
        EXPECT_EQ(config.args[2], 2u);
        EXPECT_EQ(data.BaudRate, row.rate);
    }
}

// Answers the three identification reads with the given bytes; D0 of answer i is 0x40 + i.
void AnswerIdentification(fixtures::ScriptedDriver& scripted,
                          const std::array<uint8_t, 12>& bytes) {
    // The bytes are captured by value because the driver keeps the handler after this function has
    // returned.
    scripted.OnSend(
        [bytes](const uint32_t* request, uint32_t* answer, uint32_t* status, uint32_t* result) {
            // Each read takes four bytes, so read 1 gets bytes 4 to 7. The index must stay below
            // 3, or the twelve bytes are overrun.
            const uint32_t index = request[2];
            for (uint32_t k = 0; k < 4; ++k) {
                answer[k] = bytes[index * 4 + k];
            }
            *status = 0x40 + index;
            *result = 0;
            return 0u;
        });
}

TEST_F(ConnectionDialog, SuccessRecordsTheFifteenCharacterIdentification) {
    fixtures::ScriptedDriver& scripted = UseDriver(data::kLinkLan);
    scripted.SetInit(0, 7);
    AnswerIdentification(scripted, {'A', 'B', 'C', 'D', 'E', 'F', ' ', ' ', '1', '.', '0', '2'});
    data.LinkKind = data::kLinkLan;
    Show();
    Edit("Edit1")->setText("5");
    Combo("ComboBox1")->setCurrentIndex(5);
    Press();

    // Eight name bytes, " v." and four version bytes make the 15 characters: "ABCDEF" keeps its
    // two padding spaces, and the third space belongs to " v.".
    const QString ident = QStringLiteral("ABCDEF   v.1.02");
    ASSERT_EQ(ident.size(), 15);
    EXPECT_EQ(form.StatusText(), kConnected + ident);
    EXPECT_EQ(data.ModuleIdent, ident.toStdString());
    EXPECT_EQ(data.ModuleAddress, 5);
    EXPECT_EQ(data.BaudRate, 19200u);
    // The record keeps the driver's own text for success, while the form shows the longer line
    // with the module's identification.
    EXPECT_EQ(data.StatusText, "V pořádku");
    EXPECT_EQ(data.LinkHandle, 7u);
    EXPECT_TRUE(data.Connected);

    const std::vector<FixtureCall> sends = driver->Calls("Send");
    ASSERT_EQ(sends.size(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sends[i].handle, 7u);
        // A request starts with the module address, the command and the index of the read; the
        // data cells D0 to D4 follow from position 3.
        EXPECT_EQ(sends[i].request[0], 5u);
        EXPECT_EQ(sends[i].request[1], protocol::kCmdIdentRead);
        EXPECT_EQ(sends[i].request[2], i);
        // D0 carries the previous answer's D0; D1-D4 start at 0.
        EXPECT_EQ(sends[i].request[3], i == 0 ? 0u : 0x40 + i - 1);
        for (int cell = 4; cell < 8; ++cell) {
            EXPECT_EQ(sends[i].request[cell], 0u);
        }
    }
}

TEST_F(ConnectionDialog, EveryIdentificationByteIsOneCharacterZeroIncluded) {
    fixtures::ScriptedDriver& scripted = UseDriver(data::kLinkLan);
    // 0x9A is "š" in Windows-1250.
    AnswerIdentification(scripted, {'R', 'T', 0, '7', 0x9A, 0, 0, 0, '1', '.', '0', 0});
    data.LinkKind = data::kLinkLan;
    Show();
    Press();

    // Written as a list of characters because the text contains zeros, at which an ordinary string
    // literal would seem to end.
    const std::u32string expected = {U'R', U'T', 0,    U'7', U'š', 0,    0, 0,
                                     U' ', U'v', U'.', U'1', U'.', U'0', 0};
    // The conversion goes by the string's size and so keeps embedded zeros. It reads UTF-8, in
    // which "š" takes two bytes, so these 15 characters are 16 bytes in the record.
    const QString ident = QString::fromStdString(data.ModuleIdent);
    EXPECT_EQ(ident, QString::fromUcs4(expected.data(), static_cast<qsizetype>(expected.size())));
    // The status line shows each zero byte as a visible placeholder, never raw.
    QString shown = ident;
    // U+2400 is the symbol for null, one visible character for each zero, so the line keeps its
    // length.
    shown.replace(QChar(0), QChar(0x2400));
    EXPECT_EQ(form.StatusText(), kConnected + shown);
}

TEST_F(ConnectionDialog, AFailedAttemptLeavesTheLastConnectionInTheRecord) {
    // The points at which an attempt can fail, from no kind being chosen to a module that stops
    // answering during identification.
    enum class Fault { Init, InitWithoutHandle, SetConfig, Identification, NoKind };
    struct Row {
        const char* name;
        Fault fault;
        QString status;
        size_t dones;        // Done calls made by the attempt
        uint32_t linkHandle; // afterwards
        uint8_t linkKind;
    };
    // What happens depends on whether Init gave a usable handle. Without one there is nothing to
    // close, so Done is not called and the old handle 0x55 stays. After a good Init, a later
    // failure calls Done once and sets the handle to 0. With no kind selected, the index -1 is
    // recorded as 0xFF.
    const Row rows[] = {
        {"init", Fault::Init, kInitFailed + "chyba č. 5", 0, 0x55, data::kLinkLan},
        // A driver that reports success without a handle has opened nothing usable; the text is
        // the tool's own, not the driver's for some code.
        {"no handle", Fault::InitWithoutHandle,
         kInitFailed + "knihovna LKN1418.DLL nevrátila číslo připojení", 0, 0x55, data::kLinkLan},
        {"set config", Fault::SetConfig, kInitFailed + "chyba č. 6", 1, 0, data::kLinkLan},
        {"identification", Fault::Identification, "chyba č. 7", 1, 0, data::kLinkLan},
        {"no kind", Fault::NoKind, "Neznámý typ rozhraní", 0, 0x55, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fixtures::ScriptedDriver& scripted = UseDriver(data::kLinkLan);
        fixtures::FakeModule module(scripted);
        module.SetIdent("NEW-IDENT1.02");
        data::SetDefaults(&data);
        data.IpAddress = "127.0.0.1";
        data.LinkKind = data::kLinkLan;
        // The last successful connection, its link since lost.
        data.ModuleIdent = "OLD";
        data.ModuleAddress = 9;
        data.BaudRate = 38400;
        data.StatusText = "V pořádku";
        // A stale handle with the link not connected: the press must not pass it to Done, which
        // the rows expecting no Done call check.
        data.LinkHandle = 0x55;
        const std::string statusBefore = data.StatusText;
        form.SetData(&data);
        form.FormShow();
        // Address 5 and rate index 8 differ from the recorded 9 and 38400, so a value written too
        // early would show up below.
        Edit("Edit1")->setText("5");
        Combo("ComboBox1")->setCurrentIndex(8);
        switch (row.fault) {
        case Fault::Init:
            // The result 5 decides, even though a handle of 1 comes with it: the handle is neither
            // recorded nor closed.
            scripted.SetInit(5, 1);
            break;
        case Fault::InitWithoutHandle:
            scripted.SetInit(0, 0);
            break;
        case Fault::SetConfig:
            scripted.SetSetConfigResult(6);
            break;
        case Fault::Identification:
            // The second of the three reads fails with code 7, so the third is never sent, as the
            // count of two requests below confirms.
            module.FailAt(1, 7);
            break;
        case Fault::NoKind:
            Combo("ComboBox2")->setCurrentIndex(-1);
            break;
        }
        Press();

        // Failures of Init and SetConfig carry the initialisation prefix, while a failed
        // identification shows the driver's text alone.
        EXPECT_EQ(form.StatusText(), row.status);
        EXPECT_FALSE(data.Connected);
        EXPECT_EQ(data.LinkHandle, row.linkHandle);
        EXPECT_EQ(data.LinkKind, row.linkKind);
        EXPECT_EQ(CallCount("Done"), row.dones);
        EXPECT_EQ(data.ModuleIdent, "OLD");
        EXPECT_EQ(data.ModuleAddress, 9);
        EXPECT_EQ(data.BaudRate, 38400u);
        EXPECT_EQ(data.StatusText, statusBefore);
        if (row.fault == Fault::InitWithoutHandle) {
            EXPECT_EQ(CallCount("SetConfig"), 0u);
            EXPECT_EQ(CallCount("Send"), 0u);
        }
        if (row.fault == Fault::Identification) {
            EXPECT_EQ(module.requests.size(), 2u);
        }
    }
}

TEST_F(ConnectionDialog, PressingFirstClosesTheOpenLinkEvenForAnInvalidEntry) {
    for (const char* ip : {"", "127.0.0.1"}) {
        SCOPED_TRACE(ip);
        const bool valid = *ip != '\0';
        toolLink.Close(); // the last round's link
        // The old link has to be closed before this line, while the driver it was opened through
        // still exists, because UseDriver destroys that driver.
        fixtures::ScriptedDriver& scripted = UseDriver(data::kLinkLan);
        scripted.SetInit(0, 3);
        data::SetDefaults(&data);
        data.IpAddress = "127.0.0.1";
        ASSERT_EQ(fixtures::ConnectForTest(toolLink, data::kLinkLan), 0u);
        // The link opened above has handle 3 and the next Init returns 4, so the checks can tell
        // the closed link from the new one.
        scripted.SetInit(0, 4);
        form.SetData(&data);
        form.FormShow();
        Edit("Edit2")->setText(ip);
        Press();

        std::vector<std::string> entries;
        for (const FixtureCall& call : driver->Calls()) {
            // Error calls are left out, so that the positions in the list reflect only the
            // opening, closing and use of the link.
            if (std::string(call.entry) != "Error") {
                entries.emplace_back(call.entry);
            }
        }
        ASSERT_GE(entries.size(), 2u);
        EXPECT_EQ(entries[1], "Done"); // right after the test's own Init
        EXPECT_EQ(driver->Calls("Done").front().handle, 3u);
        EXPECT_EQ(data.Connected, valid);
        EXPECT_EQ(data.LinkHandle, valid ? 4u : 0u);
        if (!valid) {
            EXPECT_EQ(form.StatusText(), "Neplatná IP adresa");
            // With an invalid address nothing follows the test's own Init and the Done: the old
            // link is closed and no new one is tried.
            EXPECT_EQ(entries.size(), 2u);
            EXPECT_EQ(data.LinkKind, data::kLinkLan);
        }
    }
}

TEST_F(ConnectionDialog, MissingLibraryIsReportedByItsName) {
    // No scripted driver is set up here. The library is looked for in a directory that holds
    // nothing, and the message must name the file belonging to the USB kind.
    const testsupport::ScratchDirectory empty;
    links::LinkSetLibraryDirectory(empty.Path());
    data.LinkKind = data::kLinkUsb;
    Show();
    Press();
    links::LinkSetLibraryDirectory("");

    EXPECT_EQ(form.StatusText(), kInitFailed + "chyba inicializace knihovny LKS1418.DLL");
    EXPECT_FALSE(data.Connected);
    EXPECT_EQ(data.LinkKind, data::kLinkUsb);
}

TEST_F(ConnectionDialog, CancelAndEscapeCloseAndNoButtonIsDefault) {
    for (const char* name : {"Button1", "Button2"}) {
        auto* button = form.findChild<QPushButton*>(name);
        // In a Qt dialog push buttons are auto-default unless told otherwise, and Enter in an edit
        // box would then press one.
        EXPECT_FALSE(button->autoDefault()) << name;
        EXPECT_FALSE(button->isDefault()) << name;
    }
    Show();
    form.findChild<QPushButton*>("Button2")->click();
    EXPECT_FALSE(form.isVisible());

    Show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent() delivers the key before it returns, so the event can live on the stack and the
    // form's state can be checked at once.
    QCoreApplication::sendEvent(&form, &escape);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ConnectionDialog, WithoutARecordNothingHappens) {
    UseDriver(data::kLinkLan);
    // Calls form.show() and not Show(), which would hand over the record. The link is still set by
    // SetUp, so the missing record alone must stop the press.
    form.show();
    Press();
    EXPECT_TRUE(driver->Calls().empty());
}

} // namespace

namespace {

// Each text of our drivers fits the status line whole in the default font, also after the
// prefix of a failed initialisation.
TEST_F(ConnectionDialog, EveryTextOfOurDriversFitsTheStatusLine) {
    // The form is shown first because the label's width() is compared below, and a widget may not
    // have its final size before that.
    Show();
    QLabel* line = Label("Panel1");
    for (uint32_t code = 0; code < 100; ++code) {
        line->setText(kInitFailed + QString::fromUtf8(drivers::DriverCodeText(code)));
        // sizeHint() follows the text just set and gives the width it needs in the current font,
        // so a longer driver text or a narrower form fails here with its code.
        EXPECT_LE(line->sizeHint().width(), line->width())
            << code << " " << line->text().toStdString();
    }
}

} // namespace
