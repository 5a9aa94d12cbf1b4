#pragma once
// What the Tools menu's dialogs add to the module window: their content is laid out by a layout
// rather than placed by a form, so the window takes the size that content needs, with the
// one-panel status bar under it.

#include "ui/common/ModuleWindow.h"

class QVBoxLayout;

namespace ui::tools {

class ToolWindow : public ui::common::ModuleWindow {
    Q_OBJECT

protected:
    using ModuleWindow::ModuleWindow;

    // Call once the content is in layout: adds the status bar (neutral text " ") under it and
    // finishes the window at the size its content needs, fixed from then on.
    void FinishToolWindow(QVBoxLayout* layout, int statusWidth, QWidget* firstControl);
};

} // namespace ui::tools
