/*
 * Describes a window as one line of text, built from its size and the sorted names of its widgets
 * and actions, so that two states can be compared as strings.
 */
#include "tools/screenshots/WindowSignature.h"

#include <QAction>
#include <QStringList>
#include <QWidget>

namespace screenshots {

namespace {

// Named by the program, not by Qt (whose internal children start with "qt_" or "_q_").
bool OwnName(const QString& name) {
    return !name.isEmpty() && !name.startsWith(QStringLiteral("qt_")) &&
           !name.startsWith(QStringLiteral("_q_"));
}

template <class Child> void AddNamed(const QWidget& window, QStringList& names) {
    for (const Child* child : window.findChildren<Child*>()) {
        if (OwnName(child->objectName())) {
            // The class name comes from the object itself, so a button found as a QWidget is still
            // listed as QPushButton.
            names << QStringLiteral("%1:%2").arg(
                QString::fromLatin1(child->metaObject()->className()), child->objectName());
        }
    }
}

} // namespace

QString WindowSignature(const QWidget& window) {
    QStringList names;
    AddNamed<QWidget>(window, names);
    AddNamed<QAction>(window, names);
    // Sorting makes the text independent of creation order; the size is put in front afterwards so
    // that it stays first.
    names.sort();
    names.removeDuplicates();
    names.prepend(QStringLiteral("%1x%2").arg(window.width()).arg(window.height()));
    return names.join(QLatin1Char(' '));
}

QString PictureLine(const QString& name, const QWidget& window) {
    return name + QStringLiteral(".png ") + WindowSignature(window);
}

} // namespace screenshots
