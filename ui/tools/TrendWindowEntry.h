#pragma once
// The one entry of the trend window's library, which the tool loads when the window is first
// opened: that window alone needs Qt Charts (and with it Qt OpenGL), so the tool starts without.

#include <QtGlobal>

class QWidget;

namespace ui::common {
class ModuleWindow;
}

// The entry's name in the library and its type.
inline constexpr const char* kTrendWindowEntry = "rt417_NewFrequencyTrendWindow";
using TrendWindowMaker = ui::common::ModuleWindow* (*)(QWidget* parent);

extern "C" Q_DECL_EXPORT ui::common::ModuleWindow* rt417_NewFrequencyTrendWindow(QWidget* parent);
