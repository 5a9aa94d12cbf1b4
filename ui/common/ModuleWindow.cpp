/*
 * Gives module windows their common frame, status reporting and opening sequence. FinishWindow
 * stores the status bar, its panel and the first control; ShowStatus and SetStatusTip use those
 * pointers unchecked, so it has to run before either of them.
 */
#include "ui/common/ModuleWindow.h"

#include "ui/common/CentreOnScreen.h"
#include "ui/common/FormSetup.h"
#include "ui/common/PanelText.h"

#include <QLabel>
#include <QShowEvent>
#include <QStatusBar>

namespace ui::common {

ModuleWindow::ModuleWindow(QWidget* parent) : QDialog(parent) {}

void ModuleWindow::FinishWindow(QStatusBar* statusBar, int statusPanelWidth,
                                QWidget* firstControl) {
    setFixedSize(size());
    firstControl_ = firstControl;
    statusBar_ = statusBar;
    statusPanel_ = AddStatusPanel(statusBar_, statusPanelWidth);
    TakeDefaultRoleFromButtons(this);
    GrowToFitText(this);
}

QString ModuleWindow::StatusText(int panel) const {
    return panel == 0 && statusPanel_ != nullptr ? statusPanel_->text() : QString();
}

std::optional<links::LinkTarget> ModuleWindow::LinkTarget() const {
    if (data_ == nullptr || link_ == nullptr) {
        return std::nullopt;
    }
    return link_->UsableTarget();
}

bool ModuleWindow::PassesConnectionTest() {
    if (data_ == nullptr) {
        return false;
    }
    if (!LinkTarget()) {
        ShowStatus(QString::fromUtf8(kNotConnectedText));
        return false;
    }
    return true;
}

void ModuleWindow::ShowStatus(const QString& text) {
    ShowPanelText(statusPanel_, text);
    statusBar_->repaint();
    // Listeners get the text as the panel shows it, with control characters already replaced.
    emit StatusTextSet(statusPanel_->text());
}

void ModuleWindow::SetStatusTip(const QString& tip) {
    // ShowPanelText sets the tooltip to the text alone, so the next status drops this tip.
    statusPanel_->setToolTip(statusPanel_->text().trimmed() + QStringLiteral("\n\n") + tip);
}

bool ModuleWindow::ShowJournalTrouble(const journal::Recorded& recorded) {
    if (!recorded.begun) {
        ShowStatus(QString::fromUtf8(kJournalRefusedText));
    } else if (!recorded.finished) {
        // The outcome of the write must already be in the panel, because the gap text is appended
        // to it.
        ShowStatus(StatusText() + QString::fromUtf8(kJournalGapText));
    } else {
        return true;
    }
    SetStatusTip(QString::fromStdString(
        recorded.path.empty() ? recorded.error : recorded.path + ": " + recorded.error));
    // A missing final entry still returns true; only a refused write gives false.
    return recorded.begun;
}

void ModuleWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        CentreOnScreen(this);
        FormShow();
        FocusFirstControl(firstControl_);
    }
}

} // namespace ui::common
