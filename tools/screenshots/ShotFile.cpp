/*
 * Writes window pictures as PNG files and records each widget's signature in a text list beside
 * them; failures come back as text for the caller to report.
 */
#include "tools/screenshots/ShotFile.h"

#include "tools/screenshots/WindowSignature.h"

#include <QFile>
#include <QPixmap>
#include <QWidget>

namespace screenshots {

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
    // The picture goes first, so a failed one leaves no line in the list.
    if (QString failure = SavePicture(widget.grab(), folder, name); !failure.isEmpty()) {
        return failure;
    }
    // The picture list beside the pictures tells a test what each window looked like.
    QFile list(folder.filePath(QString::fromLatin1(kPictureList)));
    // Appending keeps earlier lines, including those of a previous run into the same folder, so a
    // name can occur more than once.
    if (!list.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text) ||
        list.write((screenshots::PictureLine(name, widget) + QLatin1Char('\n')).toUtf8()) < 0) {
        return QStringLiteral("%1 could not be written").arg(list.fileName());
    }
    return {};
}

} // namespace screenshots
