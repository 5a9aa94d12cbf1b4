#include "ui/tools/TrendWindowEntry.h"

#include "ui/tools/FrequencyTrendWindow.h"

ui::common::ModuleWindow* rt417_NewFrequencyTrendWindow(QWidget* parent) {
    // Owned by parent, as every window the main window opens.
    return new ui::tools::FrequencyTrendWindow(parent);
}
