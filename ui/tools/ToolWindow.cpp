#include "ui/tools/ToolWindow.h"

#include <QStatusBar>
#include <QVBoxLayout>

namespace ui::tools {

void ToolWindow::FinishToolWindow(QVBoxLayout* layout, int statusWidth, QWidget* firstControl) {
    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("StatusBar1"));
    layout->addWidget(statusBar);
    // Laid out before the window is finished, which fits texts to the places they have.
    resize(sizeHint());
    layout->activate();
    FinishWindow(statusBar, statusWidth, firstControl);
    // Again with the status panel in place.
    setFixedSize(sizeHint());
    ShowStatus(QStringLiteral(" "));
}

} // namespace ui::tools
