#pragma once
// Places a top-level window in the middle of the screen it is on.

class QWidget;

namespace ui::common {

void CentreOnScreen(QWidget* window);

} // namespace ui::common
