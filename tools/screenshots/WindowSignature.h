#pragma once
// What a picture of a window shows that a test can check without drawing it: the window's size
// and the names of its controls. A published picture is stale when its window's signature has
// changed since the picture was taken.

#include <QString>

class QWidget;

namespace screenshots {

// "<width>x<height> <Class>:<name> ...": the window's size and every named control and action
// inside it (hidden ones too), sorted; Qt's own internal children are left out.
QString WindowSignature(const QWidget& window);

// The line of the picture list for the picture file <name>.png of this window.
QString PictureLine(const QString& name, const QWidget& window);

} // namespace screenshots
