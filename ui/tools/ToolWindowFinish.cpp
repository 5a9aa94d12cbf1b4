/*
 * Completes a dialog whose content is already in the layout, since the status bar is appended
 * after it.
 */
#include "ui/tools/ToolWindowFinish.h"

#include "ui/common/FormSetup.h"

#include <QDialog>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

QLabel* FinishToolWindow(QDialog* window, QVBoxLayout* layout, int statusWidth) {
    auto* statusBar = new QStatusBar(window);
    statusBar->setSizeGripEnabled(false);
    QLabel* status = AddStatusPanel(statusBar, statusWidth);
    status->setText(QStringLiteral(" "));
    layout->addWidget(statusBar);

    TakeDefaultRoleFromButtons(window);
    // Measured last, so that the hint counts the status bar added above.
    window->setFixedSize(window->sizeHint());
    return status;
}
