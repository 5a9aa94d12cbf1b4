#pragma once
// What the Tools menu's dialogs add to the module window: their forms are laid out by layouts
// rather than placed, so the window takes the size its content needs, with the one-panel status
// bar at the bottom of the form.

#include "ui/common/ModuleWindow.h"

class QStatusBar;

namespace ui::tools {

class ToolWindow : public ui::common::ModuleWindow {
    Q_OBJECT

protected:
    using ModuleWindow::ModuleWindow;

    // Call after setupUi: gives the form's status bar its panel (neutral text " ") and finishes
    // the window at the size its content needs, fixed from then on.
    void FinishToolWindow(QStatusBar* statusBar, int statusWidth, QWidget* firstControl);
};

} // namespace ui::tools
