#pragma once
// Pictures of windows in PNG files.

#include <QDir>
#include <QString>

class QPixmap;
class QWidget;

namespace screenshots {

// Writes the picture to <name>.png in the folder; an empty text on success, else what went wrong.
QString SavePicture(const QPixmap& picture, const QDir& folder, const QString& name);

// The list of the pictures of windows in a folder, one line each (screenshots::PictureLine).
inline constexpr const char* kPictureList = "windows.txt";

// Renders the widget as it is on screen, writes it to <name>.png in the folder and adds its
// line to the folder's picture list.
QString SaveShot(QWidget& widget, const QDir& folder, const QString& name);

} // namespace screenshots
