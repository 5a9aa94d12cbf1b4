#include "tools/screenshots/ShotFile.h"

#include <QPixmap>
#include <QWidget>

QString SavePicture(const QPixmap& picture, const QDir& folder, const QString& name) {
    if (picture.isNull()) {
        return QStringLiteral("the window could not be rendered");
    }
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!picture.save(path, "PNG")) {
        return QStringLiteral("%1 could not be written").arg(path);
    }
    return {};
}

QString SaveShot(QWidget& widget, const QDir& folder, const QString& name) {
    return SavePicture(widget.grab(), folder, name);
}
