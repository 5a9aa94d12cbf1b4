/*
 * Looks for modules over the user's link, at a range of addresses and at one or all baud rates,
 * and can make a found one the connected module. Scan builds a request from the controls and the
 * record and gives ScanModules three callbacks; the attempt callback runs the event loop, which is
 * how a stop or a close gets in while Scan is still on the stack. Both only raise stopAsked_, and
 * heldClose_ delays the close itself until the operation has returned. found_ and the table grow
 * together, so a row number picks the hit that UseRow connects. Scanning moves the link between
 * baud rates, so Scan and a failed UseRow set the record's rate again.
 */
#include "ui/tools/ModuleScanDialog.h"

#include "config/model/BaudTable.h"
#include "config/ops/ScanTimeLeft.h"
#include "links/ConnectAndIdentify.h"
#include "links/LinkBinding.h"
#include "links/RecordSession.h"

#include "ui_ModuleScanDialog.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace ui::tools {
namespace {

constexpr int kStatusWidth = 300;
// The drivers' default UDP time-out, which a time-out of 0 stands for.
constexpr int kDefaultUdpTimeoutMs = 100;

const char* const kSerialTimeoutTip =
    "Sériová linka: ovladač čeká na první bajt odpovědi podle komunikační rychlosti (doba "
    "přenosu požadavku, 5 ms na odpověď modulu a malá rezerva) a na další bajty podle "
    "časování rychlosti; tuto dobu zkrátit ani prodloužit nelze.";
const char* const kUdpTimeoutTip =
    "Jak dlouho se na každé adrese čeká na odpověď modulu. Výchozí je UDP timeout připojení; "
    "jiná hodnota otevře pro hledání vlastní spojení s převodníkem a připojení zůstane, jak je.";

QString BaudText(uint8_t baudIndex) {
    return QString::number(config::model::BaudRateFromIndex(baudIndex)) + QStringLiteral(" Bd");
}

} // namespace

ModuleScanDialog::ModuleScanDialog(QWidget* parent)
    : ToolWindow(parent), ui_(std::make_unique<Ui::ModuleScanDialog>()), heldClose_(*this) {
    ui_->setupUi(this);
    ConnectControls();
    FinishToolWindow(ui_->statusBar, kStatusWidth, ui_->firstAddress);
}

ModuleScanDialog::~ModuleScanDialog() = default;

void ModuleScanDialog::ConnectControls() {
    // Run as an operation of heldClose_, so that done() can hold back a close that arrives in the
    // middle of the scan.
    connect(ui_->scanButton, &QPushButton::clicked, this,
            [this] { heldClose_.RunOperation([this] { Scan(); }); });
    connect(ui_->stopButton, &QPushButton::clicked, this, &ModuleScanDialog::StopScan);
    connect(ui_->useButton, &QPushButton::clicked, this, [this] {
        const QList<QTableWidgetItem*> selected = ui_->foundTable->selectedItems();
        if (!selected.isEmpty()) {
            UseRow(selected.front()->row());
        }
    });
    connect(ui_->closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Double clicks still arrive during a scan, since it runs the event loop. UseRow would then
    // put its own transactions and baud rate on the link between two attempts.
    connect(ui_->foundTable, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (!heldClose_.OperationRunning()) {
            UseRow(row);
        }
    });
    connect(ui_->foundTable, &QTableWidget::itemSelectionChanged, this, [this] {
        ui_->useButton->setEnabled(!heldClose_.OperationRunning() &&
                                   !ui_->foundTable->selectedItems().isEmpty());
    });
}

void ModuleScanDialog::FormShow() {
    const data::TData* data = Record();
    if (data == nullptr) {
        return;
    }
    ui_->currentBaud->setText(QStringLiteral("&Současná (%1)")
                                  .arg(BaudText(config::model::BaudIndexFromRate(data->BaudRate))));
    // The minimum is set before the value because a spin box clamps its value to its range: a
    // serial link shows 0, which a minimum of 1 would turn into 1. On a LAN link 0 is not offered,
    // as it stands for the default and LinkTimeoutMs has already put 100 in its place.
    const bool lan = data->LinkKind == data::kLinkLan;
    ui_->timeout->setEnabled(lan);
    ui_->timeout->setMinimum(lan ? 1 : 0);
    ui_->timeout->setValue(lan ? LinkTimeoutMs() : 0);
    ui_->timeout->setToolTip(QString::fromUtf8(lan ? kUdpTimeoutTip : kSerialTimeoutTip));
}

void ModuleScanDialog::keyPressEvent(QKeyEvent* event) {
    // The keypad's Enter carries KeypadModifier, so that one is masked out before asking for no
    // modifiers; with Ctrl or Shift the key goes to the base class. Enter on the button is
    // consumed even when the button is disabled.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        focusWidget() == ui_->useButton) {
        if (ui_->useButton->isEnabled()) {
            ui_->useButton->click();
        }
        return;
    }
    ToolWindow::keyPressEvent(event);
}

// The record is dereferenced unchecked, so callers must have one: FormShow returns early without
// it, and Scan asks only after the connection test. A stored 0 gives 100, a stored 250 gives 250.
int ModuleScanDialog::LinkTimeoutMs() const {
    const uint32_t timeout = Record()->UdpTimeout;
    return timeout == 0 ? kDefaultUdpTimeoutMs : static_cast<int>(timeout);
}

void ModuleScanDialog::done(int result) {
    // Closing stops the scan; the window goes once the scan has ended.
    stopAsked_ = true;
    // While the close is held, QDialog::done must not run, because Scan is still using the
    // window's controls.
    if (!heldClose_.HoldDone(result)) {
        QDialog::done(result);
    }
}

QString ModuleScanDialog::ProgressText() const {
    return ui_->attemptLabel->text();
}

void ModuleScanDialog::SetScanning(bool scanning) {
    // A button going off hands the focus on to the next one on: "Hledat" to "Zastavit", and
    // "Zastavit" to "Použít" when a module was found.
    if (scanning) {
        ui_->stopButton->setEnabled(true);
    }
    ui_->scanButton->setEnabled(!scanning);
    // Set here and not left to the selection handler: Scan calls this while its operation is still
    // running, and the handler keeps the button off for that long.
    ui_->useButton->setEnabled(!scanning && !ui_->foundTable->selectedItems().isEmpty());
    ui_->stopButton->setEnabled(scanning);
}

// Each hit goes to the end of both found_ and the table, because UseRow uses the row as an index
// into found_. Sorting the table or removing a row alone would connect the wrong module.
void ModuleScanDialog::AddFound(const config::ops::ScanHit& hit) {
    found_.push_back(hit);
    const int row = ui_->foundTable->rowCount();
    ui_->foundTable->insertRow(row);
    ui_->foundTable->setItem(row, 0, new QTableWidgetItem(QString::number(hit.address)));
    ui_->foundTable->setItem(row, 1, new QTableWidgetItem(BaudText(hit.baudIndex)));
    ui_->foundTable->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(hit.ident)));
}

namespace {

// "2 min 5 s", "5 s".
QString DurationText(std::chrono::seconds duration) {
    // 125 s gives 125 / 60 = 2 and 125 % 60 = 5; 60 s gives "1 min 0 s", and 59 s leaves the
    // minutes out.
    const long long minutes = duration.count() / 60;
    const long long seconds = duration.count() % 60;
    if (minutes == 0) {
        return QStringLiteral("%1 s").arg(seconds);
    }
    return QStringLiteral("%1 min %2 s").arg(minutes).arg(seconds);
}

// ", zbývá asi 2 min 5 s"; nothing until the scan can tell.
QString TimeLeftText(std::optional<std::chrono::seconds> left) {
    if (!left) {
        return {};
    }
    return QStringLiteral(", zbývá asi ") + DurationText(*left);
}

} // namespace

void ModuleScanDialog::Scan() {
    if (!PassesConnectionTest()) {
        return;
    }
    // The target and the record are dereferenced without a check from here on, which relies on the
    // connection test above.
    const std::optional<links::LinkTarget> target = LinkTarget();
    data::TData& data = *Record();
    config::ops::ScanRequest request;
    request.kind = target->kind;
    request.handle = target->handle;
    // Another time-out than the open link's needs a link of its own; the open one is not touched.
    config::ops::ScanLink ownLink;
    // The box is enabled for a LAN link only, so a serial scan always uses the open link. ownLink
    // is declared outside this block because request.binding points into it until ScanModules has
    // returned.
    if (ui_->timeout->isEnabled() && ui_->timeout->value() != LinkTimeoutMs()) {
        const links::Result opened =
            ownLink.Open(data, static_cast<uint32_t>(ui_->timeout->value()));
        if (!opened.Ok()) {
            ShowStatus(QStringLiteral(" ") + QString::fromStdString(opened.text));
            return;
        }
        request.handle = ownLink.Handle();
        request.binding = &ownLink.Binding();
    }
    // Cleared only now, so a link of its own that fails to open leaves the earlier results in the
    // table and still usable.
    found_.clear();
    ui_->foundTable->setRowCount(0);
    // A stop or close asked for earlier would otherwise end this scan at once.
    stopAsked_ = false;
    SetScanning(true);
    // The addresses are cut to one byte, so both boxes must keep their ranges within 0 to 255.
    request.firstAddress = static_cast<uint8_t>(ui_->firstAddress->value());
    request.lastAddress = static_cast<uint8_t>(ui_->lastAddress->value());
    const uint8_t userBaud = config::model::BaudIndexFromRate(data.BaudRate);
    if (ui_->allBauds->isChecked()) {
        for (uint8_t index = 0; index < config::model::kBaudIndexCount; ++index) {
            request.baudIndexes.push_back(index);
        }
    } else {
        request.baudIndexes.push_back(userBaud);
    }
    // One module is looked for: where a module not yet set up answers comes first.
    const bool firstOnly = ui_->firstOnly->isChecked();
    if (firstOnly) {
        request.baudIndexes = config::ops::FactoryRateFirst(request.baudIndexes);
    }
    const auto started = config::ops::ScanTimeLeft::Clock::now();
    config::ops::ScanCallbacks callbacks;
    // Built once the request has its addresses and rates, as the estimate is made from them. The
    // attempt callback holds it by reference, so it must live until the scan has returned.
    config::ops::ScanTimeLeft clock(request);
    // One attempt is one transaction's time at most before the window answers again.
    callbacks.attempt = [this, &clock](uint8_t address, uint8_t baudIndex, int percent) {
        clock.Attempt(baudIndex, config::ops::ScanTimeLeft::Clock::now());
        ui_->progress->setValue(percent);
        ui_->attemptLabel->setText(QStringLiteral(" Adresa %1, %2%3")
                                       .arg(address)
                                       .arg(BaudText(baudIndex))
                                       .arg(TimeLeftText(clock.Left())));
        // Repaints the progress and delivers clicks; without it "Zastavit" would not be noticed
        // before the scan's end.
        QCoreApplication::processEvents();
    };
    callbacks.found = [this](const config::ops::ScanHit& hit) { AddFound(hit); };
    // Two reasons end the scan early, but only the user's raises stopAsked_, which lets the code
    // after the scan tell them apart.
    callbacks.stop = [this, firstOnly] { return stopAsked_ || (firstOnly && !found_.empty()); };
    ShowStatus(QStringLiteral(" Probíhá hledání modulů."));
    const config::ops::ScanResult result = config::ops::ScanModules(request, callbacks);

    // The link goes back to the baud rate of the connected module.
    const uint32_t restored =
        config::ops::ConfigureLink(target->kind, target->handle, userBaud, target->binding);
    // The first module found is the one "Použít" takes, so the keyboard reaches it by Tab.
    if (ui_->foundTable->rowCount() > 0) {
        ui_->foundTable->setCurrentCell(0, 0);
        ui_->foundTable->selectRow(0);
    }
    SetScanning(false);
    // Ended at the first module found, as asked: done, not stopped.
    const bool stopped = result.stopped && stopAsked_;
    // A scan that ended at its first module might stand at 12 %, yet its work is done, so the bar
    // goes to 100. Only a scan the user stopped keeps its value.
    ui_->progress->setValue(stopped ? ui_->progress->value() : 100);
    // The time left would now read zero: the time the scan took takes its place.
    const auto took = std::chrono::duration_cast<std::chrono::seconds>(
        config::ops::ScanTimeLeft::Clock::now() - started);
    ui_->attemptLabel->setText(took.count() == 0
                                   ? QStringLiteral(" Hledání trvalo méně než 1 s.")
                                   : QStringLiteral(" Hledání trvalo %1.").arg(DurationText(took)));
    // The scan's own error goes before a failure to restore the rate. Either one replaces the
    // count in the status, while the modules found stay in the table.
    const uint32_t code = result.code != 0 ? result.code : restored;
    if (code != 0) {
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(links::MessageText(target->kind, code)));
        return;
    }
    ShowStatus((stopped ? QStringLiteral(" Hledání zastaveno, nalezeno modulů: %1.")
                        : QStringLiteral(" Hledání dokončeno, nalezeno modulů: %1."))
                   .arg(result.hits.size()));
}

void ModuleScanDialog::UseRow(int row) {
    if (row < 0 || row >= static_cast<int>(found_.size()) || !PassesConnectionTest()) {
        return;
    }
    const std::optional<links::LinkTarget> link = LinkTarget();
    data::TData& data = *Record();
    const config::ops::ScanHit& hit = found_[static_cast<size_t>(row)];
    // A copy that differs only in its address, so the identification is asked of the module found
    // and not of the connected one.
    links::LinkTarget target = *link;
    target.address = hit.address;
    // As a successful connection: the link at the module's rate, its identification read, and
    // only then the record changed.
    uint32_t code =
        config::ops::ConfigureLink(target.kind, target.handle, hit.baudIndex, target.binding);
    std::string ident;
    if (code == 0) {
        code = config::ops::ReadModuleIdent(target, ident);
    }
    // Returns the link to the record's rate, since the record still describes the module connected
    // before. The result of that call is not looked at; the status names the error that came
    // first.
    if (code != 0) {
        config::ops::ConfigureLink(target.kind, target.handle,
                                   config::model::BaudIndexFromRate(data.BaudRate), target.binding);
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(links::MessageText(target.kind, code)));
        return;
    }
    Link()->TakeModule(hit.address, config::model::BaudRateFromIndex(hit.baudIndex), ident);
    ShowStatus(QStringLiteral(" Připojen modul %1 na adrese %2, %3.")
                   .arg(QString::fromStdString(ident))
                   .arg(hit.address)
                   .arg(BaudText(hit.baudIndex)));
}

} // namespace ui::tools
