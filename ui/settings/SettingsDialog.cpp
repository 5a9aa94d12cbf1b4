#include "ui/settings/SettingsDialog.h"

#include "links/LinkBinding.h"
#include "links/Result.h"
#include "ui/common/SettingText.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>

#include <chrono>
#include <thread>
#include <utility>

namespace ui::settings {

SettingsDialog::SettingsDialog(QWidget* parent) : ModuleWindow(parent) {}

void SettingsDialog::SetUpPattern(int statusPanelWidth, QWidget* firstControl,
                                  const config::model::TransferPlan& plan,
                                  const char* journalOperation) {
    plan_ = &plan;
    journalOperation_ = journalOperation;
    const std::pair<const char*, void (SettingsDialog::*)()> buttons[] = {
        {"Button1", &SettingsDialog::Button1Click},
        {"Button2", &SettingsDialog::Button2Click},
        {"Button3", &SettingsDialog::Button3Click},
        {"Button4", &SettingsDialog::Button4Click},
    };
    for (const auto& [name, handler] : buttons) {
        connect(findChild<QPushButton*>(name), &QPushButton::clicked, this, handler);
    }
    FinishWindow(findChild<QStatusBar*>("StatusBar1"), statusPanelWidth, firstControl);
}

void SettingsDialog::FormShow() {
    if (Record() == nullptr) {
        return;
    }
    working_ = Record()->Image;
    ZapisOkno(working_);
    ShowStatus(QStringLiteral(" "));
}

// "Přečíst": the window is refilled also after a read that stopped part-way. A click while an
// operation runs (the messages run between its transactions) is ignored.
void SettingsDialog::Button2Click() {
    heldClose_.RunOperation([this] {
        if (!PassesConnectionTest()) {
            return;
        }
        PrectiData(working_);
        ZapisOkno(working_);
        NoteValuesTheWindowCannotWrite();
    });
}

// A module may hold values the window cannot show in its controls or write back (set by another
// tool, or by an older firmware): after a read, the status names them as they are.
void SettingsDialog::NoteValuesTheWindowCannotWrite() {
    if (StatusText() != QString::fromUtf8(" Konfigurace přečtena.")) {
        return;
    }
    QStringList held;
    QStringList reasons;
    for (const config::model::TransferStep& step : plan_->steps) {
        const config::model::Setting& setting = *step.setting;
        const uint32_t value = setting.get(working_);
        if (!step.IsLastByte() || setting.Accepts(value)) {
            continue;
        }
        held << ui::common::SettingCaption(setting) + QStringLiteral(" = ") +
                    ui::common::SettingValueCaption(setting, value);
        reasons << ui::common::SettingCaption(setting) + QStringLiteral(": ") +
                       ui::common::OutOfRangeReason(setting, value);
    }
    if (held.isEmpty()) {
        return;
    }
    ShowStatus(QString::fromUtf8(" Konfigurace přečtena, okno nezapíše zpět: ") +
               held.join(QStringLiteral(", ")) + QStringLiteral("."));
    SetStatusTip(reasons.join(QLatin1Char('\n')));
}

// "Zapsat".
void SettingsDialog::Button1Click() {
    heldClose_.RunOperation([this] {
        if (!PassesConnectionTest()) {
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
    if (Record() == nullptr || heldClose_.OperationRunning()) {
        return;
    }
    PrectiOkno(working_);
    if (StatusIsSuccess()) {
        Record()->Image = working_;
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

// The handle and the address are taken once, when the operation starts.
void SettingsDialog::PrectiData(data::ConfigImage& image) {
    const std::optional<links::LinkTarget> target = LinkTarget();
    if (!target) {
        return;
    }
    ShowOutcome(Transfer::Reading, *target,
                config::ops::ReadGroup(*target, *plan_, image, Pacing(Transfer::Reading)));
}

void SettingsDialog::ZapisData(const data::ConfigImage& image) {
    const std::optional<links::LinkTarget> target = LinkTarget();
    if (!target) {
        return;
    }
    // The dialog reads nothing before it writes: the journal has the values written, not the
    // ones they replaced.
    journal::Write write = config::ops::ToolWrite(*Record(), target->address, journalOperation_);
    config::ops::LinkWrites module(*target);
    const config::ops::SettingsWritten recorded = config::ops::WriteSettingsOnRecord(
        module, &write, *plan_, image, nullptr, Pacing(Transfer::Writing),
        [this, &target](const config::ops::TransferResult& result) {
            return ShowOutcome(Transfer::Writing, *target, result);
        });
    if (!recorded.refused.empty()) {
        ShowRefused(recorded.refused, image);
        return;
    }
    ShowJournalTrouble(recorded.journal);
}

config::ops::TransferCallbacks SettingsDialog::Pacing(Transfer transfer) {
    config::ops::TransferCallbacks callbacks;
    callbacks.progress = [this, transfer](int percent) { ShowProgress(transfer, percent); };
    callbacks.pause = &LetMessagesRunAndPause;
    return callbacks;
}

std::string SettingsDialog::ShowOutcome(Transfer transfer, const links::LinkTarget& target,
                                        const config::ops::TransferResult& result) {
    std::string failure;
    if (result.code != 0) {
        failure = links::MessageText(target.kind, links::WindowCode(result.code));
    } else if (result.mismatch) {
        failure = kWriteMismatchText;
    } else {
        ShowStatus(QString::fromUtf8(transfer == Transfer::Reading ? " Konfigurace přečtena."
                                                                   : " Konfigurace zapsána."));
        return failure;
    }
    ShowStatus(QStringLiteral(" ") + QString::fromStdString(failure));
    return failure;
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

} // namespace ui::settings
