/*
 * Centres the window, its frame included, within the screen's available area; without a screen the
 * window stays put.
 */
#include "ui/common/CentreOnScreen.h"

#include <QRect>
#include <QScreen>
#include <QWidget>

namespace ui::common {

void CentreOnScreen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace ui::common
