/*
 * Lets the user enter a module address, a baud rate and the parameters of one link kind, then
 * opens the connection with them. FormShow fills the controls from the record and ComboBox2Change
 * swaps the fields for another kind. Button1Click closes the old link, moves the entries into the
 * record and calls Connect. A step that fails sets its own status text and returns false, which
 * ends the attempt, but values already stored in the record stay there. Without a record and a
 * link the connect button does nothing.
 */
#include "ui/connection/Pripojeni.h"

#include "config/model/BaudTable.h"
#include "data/ProgramData.h"
#include "links/ConnectAndIdentify.h"
#include "links/RecordSession.h"
#include "platform/IntText.h"
#include "ui/common/CentreOnScreen.h"
#include "ui/common/FormSetup.h"
#include "ui/common/PanelText.h"
#include "ui/common/SingleLineEdit.h"
#include "ui_Pripojeni.h"

#include <QShowEvent>
#include <QSignalBlocker>

#include <optional>

namespace ui::connection {

namespace {

constexpr uint32_t kSetConfigMode = 2;

const QString kTextComPort = QStringLiteral("Číslo portu COMx");
const QString kTextIsaBase = QStringLiteral("Bázová adresa KD-418");
const QString kTextIpAddress = QStringLiteral("IP adresa");
const QString kTextUdpPort = QStringLiteral("UDP port");
const QString kTextUdpTimeout = QStringLiteral("UDP timeout");
const QString kTextUnknownKind = QStringLiteral("Neznámý typ rozhraní");
const QString kTextInitInProgress = QStringLiteral("Probíhá inicializace připojení");
const QString kTextInitFailed = QStringLiteral("Chyba inicializace připojení - ");
const QString kTextBadIp = QStringLiteral("Neplatná IP adresa");
const QString kTextBadUdpPort = QStringLiteral("Neplatný UDP port");
const QString kTextBadUdpTimeout = QStringLiteral("Neplatný UDP timeout");
const QString kTextConnected =
    QStringLiteral("Připojení úspěšně inicializováno. Připojen modul   ");

// The ISA base address as the dialog shows it: upper-case hex, at least 3 digits, then "h".
QString IsaBaseText(uint16_t base) {
    // Padding applies to short values only: 0x50 becomes "050h" and 0x300 becomes "300h".
    return QString::number(base, 16).toUpper().rightJustified(3, QLatin1Char('0')) +
           QLatin1Char('h');
}

// An edit box's integer in the tool's syntax, or nothing.
std::optional<int32_t> EditInteger(const QLineEdit* edit) {
    return platform::ParseInt(edit->text().toStdString());
}

// Text that is no integer, -1 and 65536 all give nothing, so the caller can report the entry
// instead of using a wrapped number.
std::optional<uint32_t> EditIntegerIn0To65535(const QLineEdit* edit) {
    const std::optional<int32_t> value = EditInteger(edit);
    if (!value || *value < 0 || *value > 65535) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*value);
}

} // namespace

TForm2::TForm2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TForm2>()) {
    ui_->setupUi(this);
    setFixedSize(size());

    ui::common::UseValuePanelColours(ui_->Panel1);

    ui::common::TakeDefaultRoleFromButtons(this);
    ui::common::GrowToFitText(this);
    for (QLineEdit* edit : {ui_->Edit1, ui_->Edit2, ui_->Edit3, ui_->Edit4}) {
        ui::common::KeepSingleLine(edit);
    }

    // Only a pick by the user is a change; FormShow sets the selection with signals blocked.
    connect(ui_->ComboBox2, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int) { ComboBox2Change(); });
    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// Defaulted here, where ui_Pripojeni.h has made Ui::TForm2 a complete type, which deleting the
// form needs.
TForm2::~TForm2() = default;

void TForm2::SetData(data::TData* data) {
    data_ = data;
}

void TForm2::SetLink(links::RecordSession* link) {
    link_ = link;
}

QString TForm2::StatusText() const {
    return ui_->Panel1->text();
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for instance on a restore after
    // minimising. Running FormShow then would overwrite what the user has typed.
    if (!event->spontaneous()) {
        ui::common::CentreOnScreen(this);
        FormShow();
        ui::common::FocusFirstControl(ui_->Edit1);
    }
}

void TForm2::FormShow() {
    if (data_ == nullptr) {
        return;
    }
    ui_->Edit1->setText(QString::number(data_->ModuleAddress));
    ui_->ComboBox1->setCurrentIndex(config::model::BaudIndexFromRate(data_->BaudRate));
    // Cuts the kind to three bits in the record itself. The 255 that Button1Click stores when
    // nothing is selected becomes 7, which again selects nothing.
    data_->LinkKind &= 0x07;
    {
        const QSignalBlocker blocker(ui_->ComboBox2);
        // Kinds 5-7 have no item: nothing is selected.
        ui_->ComboBox2->setCurrentIndex(data_->LinkKind < ui_->ComboBox2->count() ? data_->LinkKind
                                                                                  : -1);
    }
    HideLinkFields();
    LayOutLinkFields(data_->LinkKind);
    SetStatus(QString::fromStdString(data_->StatusText));
}

// Changes only what is shown; the record's LinkKind is not set until Button1Click.
void TForm2::ComboBox2Change() {
    if (data_ == nullptr) {
        return;
    }
    const int kind = ui_->ComboBox2->currentIndex();
    HideLinkFields();
    if (kind < 0) {
        SetStatus(kTextUnknownKind);
        ui_->Label3->show();
        ui_->Edit2->show();
        return;
    }
    // The fields are refilled from the record, so text typed for a kind and not yet taken by
    // Button1Click is lost when the user picks another.
    LayOutLinkFields(kind);
}

// Has to run before LayOutLinkFields, which only shows fields: going from LAN to COM would
// otherwise leave the UDP port and timeout boxes on the form.
void TForm2::HideLinkFields() {
    for (QWidget* field : std::initializer_list<QWidget*>{ui_->Label3, ui_->Label6, ui_->Label7,
                                                          ui_->Edit2, ui_->Edit3, ui_->Edit4}) {
        field->hide();
    }
}

void TForm2::ShowField(QLabel* label, const QString& caption, QLineEdit* edit,
                       const QString& text) {
    label->setText(caption);
    // The captions differ in length and share the same label, so the width is fitted again after
    // each change.
    ui::common::GrowToFitText(this);
    label->show();
    edit->setText(text);
    edit->show();
}

// Shows the fields of a kind, filled from the record; kinds 2, 3 and 5-7 have none.
void TForm2::LayOutLinkFields(int kind) {
    switch (kind) {
    case data::kLinkCom:
        ShowField(ui_->Label3, kTextComPort, ui_->Edit2, QString::number(data_->ComPortNumber));
        break;
    case data::kLinkIsa:
        ShowField(ui_->Label3, kTextIsaBase, ui_->Edit2, IsaBaseText(data_->IsaBaseAddress));
        break;
    case data::kLinkLan:
        ShowField(ui_->Label3, kTextIpAddress, ui_->Edit2,
                  QString::fromStdString(data_->IpAddress));
        ShowField(ui_->Label6, kTextUdpPort, ui_->Edit3, QString::number(data_->UdpPort));
        ShowField(ui_->Label7, kTextUdpTimeout, ui_->Edit4, QString::number(data_->UdpTimeout));
        break;
    default:
        break;
    }
}

void TForm2::SetStatus(const QString& text) {
    ui::common::ShowPanelText(ui_->Panel1, text);
}

// For texts set while Button1Click is still running: the repaint draws the panel at once, without
// waiting for the return to the event loop, so the progress text is visible during the connection
// attempt.
void TForm2::SetStatusAndRepaint(const QString& text) {
    SetStatus(text);
    ui_->Panel1->repaint();
}

void TForm2::Button2Click() {
    close();
}

void TForm2::Button1Click() {
    if (data_ == nullptr || link_ == nullptr) {
        return;
    }
    // A new attempt starts with no link open, whatever the entries hold.
    link_->Close();
    SetStatusAndRepaint(kTextInitInProgress);

    const uint8_t address = TakeModuleAddress();
    // No selection (-1) becomes 255, which the baud tables treat as 9600 Bd.
    const auto baudIndex = static_cast<uint8_t>(ui_->ComboBox1->currentIndex());
    // With nothing selected, -1 becomes 255, which matches no case in TakeLinkParameters and ends
    // the attempt with the unknown-kind text.
    data_->LinkKind = static_cast<uint8_t>(ui_->ComboBox2->currentIndex());
    // Cleared because each kind fills only its own cells: a COM attempt after a LAN one would
    // otherwise still carry the UDP port and timeout in cells 1 and 2.
    data_->OpenParams.fill(0);
    if (!TakeLinkParameters()) {
        return;
    }
    if (!Connect(address, baudIndex)) {
        return;
    }
    SetStatusAndRepaint(kTextConnected + QString::fromStdString(data_->ModuleIdent));
}

// Does not fail: text that is no integer counts as 0, and a number keeps its low eight bits, so
// 300 becomes 44. The result is written back to the box, so the user sees the address really used.
uint8_t TForm2::TakeModuleAddress() {
    const auto address = static_cast<uint8_t>(EditInteger(ui_->Edit1).value_or(0));
    ui_->Edit1->setText(QString::number(address));
    return address;
}

bool TForm2::TakeLinkParameters() {
    switch (data_->LinkKind) {
    case data::kLinkCom:
        return TakeComPort();
    case data::kLinkIsa:
        return TakeIsaBaseAddress();
    // These kinds have no fields, so their parameter cells stay zero.
    case data::kLinkPci:
    case data::kLinkUsb:
        return true;
    case data::kLinkLan:
        return TakeLanParameters();
    default:
        SetStatus(kTextUnknownKind);
        return false;
    }
}

bool TForm2::TakeComPort() {
    // An entry that is no integer falls back to port 1, and the box is rewritten to show it.
    const auto port = static_cast<uint16_t>(EditInteger(ui_->Edit2).value_or(1));
    ui_->Edit2->setText(QString::number(port));
    data_->ComPortNumber = static_cast<uint8_t>(port);
    data_->OpenParams[0] = port;
    return true;
}

// Four characters are three hex digits and a suffix (the "h"); anything else is the default.
bool TForm2::TakeIsaBaseAddress() {
    // Counted in whole Unicode characters; a QString's size would count a character outside the
    // basic plane as two.
    const std::u32string characters = ui_->Edit2->text().toStdU32String();
    QString hex = QStringLiteral("$300");
    if (characters.size() == 4) {
        // The last character is dropped without being looked at, and the "$" marks the rest as hex
        // for ParseInt. "2A0h" becomes "$2A0", is stored as 0x2A0 and is shown as "2A0h" again.
        hex = QLatin1Char('$') + QString::fromStdU32String(characters.substr(0, 3));
    }
    // Covers four-character entries whose first three characters are not a number; they get the
    // same default as entries of another length.
    const auto base = static_cast<uint16_t>(platform::ParseInt(hex.toStdString()).value_or(0x300));
    ui_->Edit2->setText(IsaBaseText(base));
    data_->IsaBaseAddress = base;
    data_->OpenParams[0] = base;
    return true;
}

// Checks the fields in order and stops at the first bad one, storing each good value as it goes.
// With a bad port, the new IP address is therefore already in the record, while the old port and
// timeout remain. For the address only an empty box is refused here.
bool TForm2::TakeLanParameters() {
    const QString ip = ui_->Edit2->text();
    if (ip.isEmpty()) {
        SetStatus(kTextBadIp);
        return false;
    }
    data_->IpAddress = ip.toStdString();
    const std::optional<uint32_t> port = EditIntegerIn0To65535(ui_->Edit3);
    if (!port) {
        SetStatus(kTextBadUdpPort);
        return false;
    }
    data_->UdpPort = *port;
    const std::optional<uint32_t> timeout = EditIntegerIn0To65535(ui_->Edit4);
    if (!timeout) {
        SetStatus(kTextBadUdpTimeout);
        return false;
    }
    data_->UdpTimeout = *timeout;
    // Cell 0, the address text, is built at the call: the record keeps no pointer into itself.
    data_->OpenParams[1] = static_cast<intptr_t>(data_->UdpPort);
    data_->OpenParams[2] = static_cast<intptr_t>(data_->UdpTimeout);
    return true;
}

// Init, SetConfig and the identification reads through the tool's link, which records the new
// connection on success; the message text of each call is taken right after it, as for every
// code, 0 included.
bool TForm2::Connect(uint8_t address, uint8_t baudIndex) {
    links::ConnectRequest request;
    request.kind = data_->LinkKind;
    request.address = address;
    // Rate and timing have to come from the same index, since they are handed over as a pair.
    request.baudRate = config::model::BaudRateFromIndex(baudIndex);
    request.timing = config::model::LinkTimingFromIndex(baudIndex);
    request.mode = kSetConfigMode;
    request.params = data_->OpenParams;
    request.ipAddress = data_->IpAddress;
    request.windowCodes = true;
    // A listener makes the sequence take every call's text, 0 included, as the dialog always has.
    const links::ConnectResult result =
        link_->Connect(request, [](links::ConnectStep, const links::Result&) {});
    if (result.Ok()) {
        return true;
    }
    const QString message = QString::fromStdString(result.result.text);
    // Identification comes after the link has been initialised, so its error stands alone; a
    // failure in an earlier step gets the initialisation prefix.
    SetStatus(result.step == links::ConnectStep::Identify ? message : kTextInitFailed + message);
    return false;
}

} // namespace ui::connection
