#include "ui/tools/ToolWindow.h"

#include <QLayout>
#include <QStatusBar>

namespace ui::tools {

void ToolWindow::FinishToolWindow(QStatusBar* statusBar, int statusWidth, QWidget* firstControl) {
    // Laid out before the window is finished, which fits texts to the places they have.
    resize(sizeHint());
    layout()->activate();
    FinishWindow(statusBar, statusWidth, firstControl);
    // Again with the status panel in place.
    setFixedSize(sizeHint());
    ShowStatus(QStringLiteral(" "));
}

} // namespace ui::tools
