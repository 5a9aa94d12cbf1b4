#include "ui/tools/ModuleScanDialog.h"

#include "config/model/BaudTable.h"
#include "link/ConnectAndIdentify.h"
#include "link/LinkBinding.h"
#include "link/LinkTarget.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ui::tools {
namespace {

constexpr int kStatusWidth = 300;
// The drivers' bounds of a UDP time-out; 0 would mean their default of 100 ms.
constexpr int kLongestUdpTimeoutMs = 65535;
constexpr int kDefaultUdpTimeoutMs = 100;

const char* const kSerialTimeoutTip =
    "Sériová linka: ovladač čeká na odpověď podle komunikační rychlosti (doba přenosu požadavku "
    "a odpovědi, 5 ms na odpověď modulu a 50 ms rezerva); tuto dobu zkrátit ani prodloužit nelze.";
const char* const kUdpTimeoutTip =
    "Jak dlouho se na každé adrese čeká na odpověď modulu. Výchozí je UDP timeout připojení; "
    "jiná hodnota otevře pro hledání vlastní spojení s převodníkem a připojení zůstane, jak je.";

QString BaudText(uint8_t baudIndex) {
    return QString::number(config::model::BaudRateFromIndex(baudIndex)) + QStringLiteral(" Bd");
}

} // namespace

ModuleScanDialog::ModuleScanDialog(QWidget* parent) : ToolWindow(parent), heldClose_(*this) {
    BuildWindow();
}

void ModuleScanDialog::BuildWindow() {
    setWindowTitle(QStringLiteral("Hledat moduly"));
    auto* layout = new QVBoxLayout(this);

    auto* range = new QGroupBox(QStringLiteral("Adresy"), this);
    auto* rangeLayout = new QHBoxLayout(range);
    firstAddress_ = new QSpinBox(range);
    firstAddress_->setObjectName(QStringLiteral("SpinBox1"));
    lastAddress_ = new QSpinBox(range);
    lastAddress_->setObjectName(QStringLiteral("SpinBox2"));
    for (QSpinBox* box : {firstAddress_, lastAddress_}) {
        box->setRange(0, 255);
    }
    lastAddress_->setValue(255);
    rangeLayout->addWidget(new QLabel(QStringLiteral("od"), range));
    rangeLayout->addWidget(firstAddress_);
    rangeLayout->addWidget(new QLabel(QStringLiteral("do"), range));
    rangeLayout->addWidget(lastAddress_);
    rangeLayout->addStretch();
    layout->addWidget(range);

    auto* bauds = new QGroupBox(QStringLiteral("Komunikační rychlost"), this);
    auto* baudLayout = new QVBoxLayout(bauds);
    currentBaud_ = new QRadioButton(QStringLiteral("Současná"), bauds);
    currentBaud_->setObjectName(QStringLiteral("RadioButton1"));
    allBauds_ = new QRadioButton(QStringLiteral("Všech devět rychlostí"), bauds);
    allBauds_->setObjectName(QStringLiteral("RadioButton2"));
    currentBaud_->setChecked(true);
    baudLayout->addWidget(currentBaud_);
    baudLayout->addWidget(allBauds_);
    layout->addWidget(bauds);

    auto* timeoutRow = new QHBoxLayout();
    auto* timeoutLabel = new QLabel(QStringLiteral("Časový limit pokusu"), this);
    timeout_ = new QSpinBox(this);
    timeout_->setObjectName(QStringLiteral("SpinBox3"));
    timeout_->setRange(0, kLongestUdpTimeoutMs);
    timeout_->setSuffix(QStringLiteral(" ms"));
    // 0 stands for what a serial link cannot change; SetData puts the LAN link's own there.
    timeout_->setSpecialValueText(QStringLiteral("podle rychlosti linky"));
    timeoutLabel->setBuddy(timeout_);
    timeoutRow->addWidget(timeoutLabel);
    timeoutRow->addWidget(timeout_);
    timeoutRow->addStretch();
    layout->addLayout(timeoutRow);

    auto* buttons = new QHBoxLayout();
    scan_ = new QPushButton(QStringLiteral("Hledat"), this);
    scan_->setObjectName(QStringLiteral("Button1"));
    stop_ = new QPushButton(QStringLiteral("Zastavit"), this);
    stop_->setObjectName(QStringLiteral("Button2"));
    stop_->setEnabled(false);
    use_ = new QPushButton(QStringLiteral("Použít"), this);
    use_->setObjectName(QStringLiteral("Button3"));
    use_->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setObjectName(QStringLiteral("Button4"));
    for (QPushButton* button : {scan_, stop_, use_}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(scan_, &QPushButton::clicked, this,
            [this] { heldClose_.RunOperation([this] { Scan(); }); });
    connect(stop_, &QPushButton::clicked, this, &ModuleScanDialog::StopScan);
    connect(use_, &QPushButton::clicked, this, [this] {
        const QList<QTableWidgetItem*> selected = table_->selectedItems();
        if (!selected.isEmpty()) {
            UseRow(selected.front()->row());
        }
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setRange(0, 100);
    progress_->setValue(0);
    attempt_ = new QLabel(QStringLiteral(" "), this);
    attempt_->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(progress_);
    layout->addWidget(attempt_);

    table_ = new QTableWidget(0, 3, this);
    table_->setObjectName(QStringLiteral("Table1"));
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Adresa"), QStringLiteral("Rychlost"), QStringLiteral("Identifikace")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(420, 160);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (!heldClose_.OperationRunning()) {
            UseRow(row);
        }
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] {
        use_->setEnabled(!heldClose_.OperationRunning() && !table_->selectedItems().isEmpty());
    });
    layout->addWidget(table_);

    FinishToolWindow(layout, kStatusWidth, firstAddress_);
}

void ModuleScanDialog::FormShow() {
    const TData* data = Record();
    if (data == nullptr) {
        return;
    }
    currentBaud_->setText(QStringLiteral("Současná (%1)")
                              .arg(BaudText(config::model::BaudIndexFromRate(data->BaudRate))));
    const bool lan = data->LinkKind == kLinkLan;
    timeout_->setEnabled(lan);
    timeout_->setMinimum(lan ? 1 : 0);
    timeout_->setValue(lan ? LinkTimeoutMs() : 0);
    timeout_->setToolTip(QString::fromUtf8(lan ? kUdpTimeoutTip : kSerialTimeoutTip));
}

int ModuleScanDialog::LinkTimeoutMs() const {
    const uint32_t timeout = Record()->UdpTimeout;
    return timeout == 0 ? kDefaultUdpTimeoutMs : static_cast<int>(timeout);
}

void ModuleScanDialog::done(int result) {
    // Closing stops the scan; the window goes once the scan has ended.
    stopAsked_ = true;
    if (!heldClose_.HoldDone(result)) {
        QDialog::done(result);
    }
}

QString ModuleScanDialog::ProgressText() const {
    return attempt_->text();
}

void ModuleScanDialog::SetScanning(bool scanning) {
    scan_->setEnabled(!scanning);
    stop_->setEnabled(scanning);
    use_->setEnabled(!scanning && !table_->selectedItems().isEmpty());
}

void ModuleScanDialog::AddFound(const config::ops::ScanHit& hit) {
    found_.push_back(hit);
    const int row = table_->rowCount();
    table_->insertRow(row);
    table_->setItem(row, 0, new QTableWidgetItem(QString::number(hit.address)));
    table_->setItem(row, 1, new QTableWidgetItem(BaudText(hit.baudIndex)));
    table_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(hit.ident)));
}

void ModuleScanDialog::Scan() {
    if (!PassesConnectionTest()) {
        return;
    }
    const std::optional<::LinkTarget> target = LinkTarget();
    TData& data = *Record();
    config::ops::ScanRequest request;
    request.kind = target->kind;
    request.handle = target->handle;
    // Another time-out than the open link's needs a link of its own; the open one is not touched.
    config::ops::ScanLink ownLink;
    if (timeout_->isEnabled() && timeout_->value() != LinkTimeoutMs()) {
        const uint32_t code = ownLink.Open(data, static_cast<uint32_t>(timeout_->value()));
        if (code != 0 || ownLink.Handle() == 0) {
            ShowStatus(QStringLiteral(" ") +
                       QString::fromStdString(code != 0 ? ownLink.Binding().MessageText(code)
                                                        : NoHandleText(kLinkLan)));
            return;
        }
        request.handle = ownLink.Handle();
        request.binding = &ownLink.Binding();
    }
    found_.clear();
    table_->setRowCount(0);
    stopAsked_ = false;
    SetScanning(true);
    request.firstAddress = static_cast<uint8_t>(firstAddress_->value());
    request.lastAddress = static_cast<uint8_t>(lastAddress_->value());
    const uint8_t userBaud = config::model::BaudIndexFromRate(data.BaudRate);
    if (allBauds_->isChecked()) {
        for (uint8_t index = 0; index < config::model::kBaudIndexCount; ++index) {
            request.baudIndexes.push_back(index);
        }
    } else {
        request.baudIndexes.push_back(userBaud);
    }
    config::ops::ScanCallbacks callbacks;
    // One attempt is one transaction's time at most before the window answers again.
    callbacks.attempt = [this](uint8_t address, uint8_t baudIndex, int percent) {
        progress_->setValue(percent);
        attempt_->setText(QStringLiteral(" Adresa %1, %2").arg(address).arg(BaudText(baudIndex)));
        QCoreApplication::processEvents();
    };
    callbacks.found = [this](const config::ops::ScanHit& hit) { AddFound(hit); };
    callbacks.stop = [this] { return stopAsked_; };
    ShowStatus(QStringLiteral(" Probíhá hledání modulů."));
    const config::ops::ScanResult result = config::ops::ScanModules(request, callbacks);

    // The link goes back to the baud rate of the connected module.
    const uint32_t restored = config::ops::ConfigureLink(target->kind, target->handle, userBaud);
    SetScanning(false);
    progress_->setValue(result.stopped ? progress_->value() : 100);
    const uint32_t code = result.code != 0 ? result.code : restored;
    if (code != 0) {
        ShowStatus(QStringLiteral(" ") + QString::fromStdString(MessageText(target->kind, code)));
        return;
    }
    ShowStatus((result.stopped ? QStringLiteral(" Hledání zastaveno, nalezeno modulů: %1.")
                               : QStringLiteral(" Hledání dokončeno, nalezeno modulů: %1."))
                   .arg(result.hits.size()));
}

void ModuleScanDialog::UseRow(int row) {
    if (row < 0 || row >= static_cast<int>(found_.size()) || !PassesConnectionTest()) {
        return;
    }
    const std::optional<::LinkTarget> link = LinkTarget();
    TData& data = *Record();
    const config::ops::ScanHit& hit = found_[static_cast<size_t>(row)];
    ::LinkTarget target = *link;
    target.address = hit.address;
    // As a successful connection: the link at the module's rate, its identification read, and
    // only then the record changed.
    uint32_t code = config::ops::ConfigureLink(target.kind, target.handle, hit.baudIndex);
    std::string ident;
    if (code == 0) {
        code = config::ops::ReadModuleIdent(target, ident);
    }
    if (code != 0) {
        config::ops::ConfigureLink(target.kind, target.handle,
                                   config::model::BaudIndexFromRate(data.BaudRate));
        ShowStatus(QStringLiteral(" ") + QString::fromStdString(MessageText(target.kind, code)));
        return;
    }
    data.ModuleAddress = hit.address;
    data.BaudRate = config::model::BaudRateFromIndex(hit.baudIndex);
    data.ModuleIdent = ident;
    ShowStatus(QStringLiteral(" Připojen modul %1 na adrese %2, %3.")
                   .arg(QString::fromStdString(ident))
                   .arg(hit.address)
                   .arg(BaudText(hit.baudIndex)));
}

} // namespace ui::tools
