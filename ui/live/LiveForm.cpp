#include "ui/live/LiveForm.h"

#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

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

void TLiveForm::FinishForm(QStatusBar* bar) {
    setFixedSize(size());
    statusBar = bar;
    statusPanel = new QLabel(statusBar);
    statusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    statusPanel->setMinimumWidth(kStatusPanelWidth);
    statusBar->addWidget(statusPanel, 1);
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Labels size themselves to their text, never below their designed size, so a wider
    // font than the one the layout was drawn with does not clip them.
    for (QLabel* label : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Label\\d+$")))) {
        const QSize hint = label->sizeHint();
        label->resize(std::max(label->width(), hint.width()),
                      std::max(label->height(), hint.height()));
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
    statusPanel->setText(text);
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
        CentreOnScreen();
        FormShow();
    }
}

void TLiveForm::CentreOnScreen() {
    if (const QScreen* shownOn = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(shownOn->availableGeometry().center());
        move(frame.topLeft());
    }
}
