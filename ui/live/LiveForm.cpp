#include "ui/live/LiveForm.h"

#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "ui/common/CentreOnScreen.h"
#include "ui/common/FormSetup.h"
#include "ui/common/PanelText.h"

#include <QLabel>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

namespace {

// The least width of the status panel; being the bar's only panel it takes the rest of the bar.
constexpr int kStatusPanelWidth = 50;

} // namespace

QString BitText(uint8_t byte, int bit) {
    return (byte >> bit) & 1 ? QStringLiteral("1") : QStringLiteral("0");
}

TLiveForm::TLiveForm(QWidget* parent) : QDialog(parent) {}

QString TLiveForm::StatusText(int panel) const {
    return panel == 0 && statusPanel ? statusPanel->text() : QString();
}

void TLiveForm::FinishForm(QStatusBar* bar, QWidget* firstControl) {
    setFixedSize(size());
    firstControl_ = firstControl;
    statusBar = bar;
    statusPanel = AddStatusPanel(statusBar, kStatusPanelWidth);
    TakeDefaultRoleFromButtons(this);
    GrowToFitText(this);
    for (QWidget* panel :
         findChildren<QWidget*>(QRegularExpression(QStringLiteral("^Panel\\d+$")))) {
        UseValuePanelColours(panel);
    }
}

QTimer* TLiveForm::CreateTimer1(int intervalMs) {
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->setInterval(intervalMs);
    return timer;
}

void TLiveForm::TakeModuleAddress() {
    if (data) {
        moduleAddress = data->ModuleAddress;
    }
}

bool TLiveForm::PassesConnectionTest() {
    if (!data) {
        return false;
    }
    if (!data->Connected || data->LinkHandle == 0) {
        ShowStatus(QString::fromUtf8(" Připojení k modulu není inicializováno."));
        return false;
    }
    return true;
}

TOutcome TLiveForm::Transact(uint8_t command, uint8_t index, TDataBytes& d) {
    TOutcome outcome;
    TTransferBlock answer{};
    ModuleTransaction(data->LinkKind, data->LinkHandle, moduleAddress, command, index, d[0], d[1],
                      d[2], d[3], d[4], outcome.result, answer);
    outcome.message =
        QLatin1Char(' ') + QString::fromStdString(MessageText(data->LinkKind, outcome.result));
    return outcome;
}

void TLiveForm::ShowStatus(const QString& text) {
    ShowPanelText(statusPanel, text);
    statusBar->repaint();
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

void TLiveForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        FormShow();
        FocusFirstControl(firstControl_);
    }
}
