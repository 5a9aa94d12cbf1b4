#include "ui/live/LiveForm.h"

#include "links/ModuleTransaction.h"
#include "ui/common/PanelText.h"

#include <QLabel>
#include <QRegularExpression>

namespace ui::live {

namespace {

// The least width of the status panel; being the bar's only panel it takes the rest of the bar.
constexpr int kStatusPanelWidth = 50;

} // namespace

QString BitText(uint8_t byte, int bit) {
    return (byte >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
}

TLiveForm::TLiveForm(QWidget* parent) : ModuleWindow(parent) {}

void TLiveForm::FinishForm(QStatusBar* statusBar, QWidget* firstControl) {
    FinishWindow(statusBar, kStatusPanelWidth, firstControl);
    for (QWidget* panel :
         findChildren<QWidget*>(QRegularExpression(QStringLiteral("^Panel\\d+$")))) {
        ui::common::UseValuePanelColours(panel);
    }
}

QTimer* TLiveForm::CreateTimer1(int intervalMs) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(intervalMs);
    return timer;
}

void TLiveForm::TakeModuleAddress() {
    if (Record() != nullptr) {
        moduleAddress_ = Record()->ModuleAddress;
    }
}

// On the tool's link as it is at the call; the address is the one the window took when it was
// shown. Called after the connection test only.
TOutcome TLiveForm::Transact(uint8_t command, uint8_t index, TDataBytes& d) {
    TOutcome outcome;
    links::TransferBlock answer{};
    links::LinkTarget target = LinkTarget().value_or(links::LinkTarget{});
    target.address = moduleAddress_;
    links::ModuleTransaction(target, command, index, d[0], d[1], d[2], d[3], d[4], outcome.result,
                             answer);
    outcome.message =
        QLatin1Char(' ') + QString::fromStdString(links::MessageText(target.kind, outcome.result));
    return outcome;
}

void TLiveForm::Poll(uint8_t command, uint8_t index,
                     const std::function<void(const TDataBytes&)>& show) {
    if (!PassesConnectionTest()) {
        return;
    }
    TDataBytes d{};
    const TOutcome outcome = Transact(command, index, d);
    if (outcome.result == 0) {
        show(d);
    }
    ShowStatus(outcome.message);
}

std::vector<QLabel*> TLiveForm::NumberedLabels(int first, int count) const {
    std::vector<QLabel*> labels;
    for (int n = first; n < first + count; ++n) {
        labels.push_back(findChild<QLabel*>(QStringLiteral("Label%1").arg(n)));
    }
    return labels;
}

void TLiveForm::ShowBits(const std::vector<QLabel*>& labels, uint8_t byte) {
    for (size_t bit = 0; bit < labels.size() && bit < 8; ++bit) {
        labels[bit]->setText(BitText(byte, static_cast<int>(bit)));
    }
}

} // namespace ui::live
