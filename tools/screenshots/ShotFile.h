#pragma once
// Pictures of windows in PNG files.

#include <QDir>
#include <QString>

class QPixmap;
class QWidget;

// Writes the picture to <name>.png in the folder; an empty text on success, else what went wrong.
QString SavePicture(const QPixmap& picture, const QDir& folder, const QString& name);

// Renders the widget as it is on screen and writes it to <name>.png in the folder.
QString SaveShot(QWidget& widget, const QDir& folder, const QString& name);
