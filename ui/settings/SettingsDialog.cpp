#include "ui/settings/SettingsDialog.h"

#include "link/LinkBinding.h"
#include "ui/common/CentreOnScreen.h"
#include "ui/common/FormSetup.h"
#include "ui/common/PanelText.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>

#include <chrono>
#include <thread>
#include <utility>

namespace {

const char* const kNotConnected = " Připojení k modulu není inicializováno.";

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent) {}

void SettingsDialog::SetData(TData* data) {
    Data = data;
}

void SettingsDialog::SetUpPattern(int statusPanelWidth, QWidget* firstControl,
                                  const config::TTransferPlan& plan) {
    plan_ = &plan;
    setFixedSize(size());
    firstControl_ = firstControl;
    const std::pair<const char*, void (SettingsDialog::*)()> buttons[] = {
        {"Button1", &SettingsDialog::Button1Click},
        {"Button2", &SettingsDialog::Button2Click},
        {"Button3", &SettingsDialog::Button3Click},
        {"Button4", &SettingsDialog::Button4Click},
    };
    for (const auto& [name, handler] : buttons) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, handler);
    }
    TakeDefaultRoleFromButtons(this);
    GrowToFitText(this);
    statusPanel_ = AddStatusPanel(findChild<QStatusBar*>("StatusBar1"), statusPanelWidth);
}

void SettingsDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        FormShow();
        FocusFirstControl(firstControl_);
    }
}

void SettingsDialog::FormShow() {
    if (Data == nullptr) {
        return;
    }
    working_ = Data->Image;
    ZapisOkno(working_);
    ShowStatus(QStringLiteral(" "));
}

// "Přečíst": the window is refilled also after a read that stopped part-way. A click while an
// operation runs (the messages run between its transactions) is ignored.
void SettingsDialog::Button2Click() {
    heldClose_.RunOperation([this] {
        if (!ConnectionTest()) {
            return;
        }
        PrectiData(working_);
        ZapisOkno(working_);
    });
}

// "Zapsat".
void SettingsDialog::Button1Click() {
    heldClose_.RunOperation([this] {
        if (!ConnectionTest()) {
            return;
        }
        PrectiOkno(working_);
        if (StatusIsSuccess()) {
            ZapisData(working_);
        }
    });
}

// "Ok": needs no link; closes whether or not the window's values were accepted. Ignored while an
// operation runs, which would otherwise leave the image half read or half written.
void SettingsDialog::Button3Click() {
    if (Data == nullptr || heldClose_.OperationRunning()) {
        return;
    }
    PrectiOkno(working_);
    if (StatusIsSuccess()) {
        Data->Image = working_;
    }
    close();
}

// "Cancel": the working image is dropped with the dialog.
void SettingsDialog::Button4Click() {
    close();
}

void SettingsDialog::done(int result) {
    if (heldClose_.HoldDone(result)) {
        return;
    }
    QDialog::done(result);
}

bool SettingsDialog::ConnectionTest() {
    if (Data == nullptr) {
        return false;
    }
    if (!LinkTargetOf(*Data)) {
        ShowStatus(QString::fromUtf8(kNotConnected));
        return false;
    }
    return true;
}

std::optional<TLinkTarget> SettingsDialog::TakeLinkTarget() const {
    if (Data == nullptr) {
        return std::nullopt;
    }
    return LinkTargetOf(*Data);
}

// The handle and the address are taken once, when the operation starts.
void SettingsDialog::PrectiData(TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    ShowOutcome(Transfer::Reading, *target,
                config::ReadGroup(*target, *plan_, image, Pacing(Transfer::Reading)));
}

void SettingsDialog::ZapisData(const TConfigImage& image) {
    const std::optional<TLinkTarget> target = TakeLinkTarget();
    if (!target) {
        return;
    }
    ShowOutcome(Transfer::Writing, *target,
                config::WriteGroup(*target, *plan_, image, Pacing(Transfer::Writing)));
}

config::TTransferCallbacks SettingsDialog::Pacing(Transfer transfer) {
    return {[this, transfer](int percent) { ShowProgress(transfer, percent); },
            &LetMessagesRunAndPause};
}

void SettingsDialog::ShowOutcome(Transfer transfer, const TLinkTarget& target,
                                 const config::TTransferResult& result) {
    if (result.code != 0) {
        ShowStatus(QStringLiteral(" ") +
                   QString::fromStdString(MessageText(target.kind, result.code)));
    } else if (result.mismatch) {
        ShowStatus(QStringLiteral(" ") + QString::fromUtf8(kWriteMismatchText));
    } else {
        ShowStatus(QString::fromUtf8(transfer == Transfer::Reading ? " Konfigurace přečtena."
                                                                   : " Konfigurace zapsána."));
    }
}

QString SettingsDialog::StatusText(int panel) const {
    return panel == 0 && statusPanel_ != nullptr ? statusPanel_->text() : QString();
}

void SettingsDialog::ShowStatus(const QString& text) {
    ShowPanelText(statusPanel_, text);
    statusPanel_->repaint();
    emit StatusTextSet(statusPanel_->text());
}

bool SettingsDialog::StatusIsSuccess() const {
    return StatusText().size() == 1;
}

void SettingsDialog::ShowProgress(Transfer transfer, int percent) {
    const char* const prefix = transfer == Transfer::Reading
                                   ? " Probíhá čtení konfigurace z modulu ("
                                   : " Probíhá zápis konfigurace do modulu (";
    ShowStatus(QString::fromUtf8(prefix) + QString::number(percent) + QStringLiteral(" %)"));
}

void SettingsDialog::LetMessagesRunAndPause() {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
