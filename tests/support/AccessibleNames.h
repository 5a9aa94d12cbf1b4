#pragma once
// What a screen reader reads out for each control a user fills in, ticks or picks from.

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

namespace testsupport {

inline bool IsInputControl(const QWidget& w) {
    return qobject_cast<const QLineEdit*>(&w) != nullptr ||
           qobject_cast<const QComboBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractButton*>(&w) != nullptr ||
           qobject_cast<const QAbstractItemView*>(&w) != nullptr;
}

// The accessible name of a control, as the platform's accessibility bridge asks for it.
inline QString AccessibleName(QWidget& w) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&w);
    return accessible != nullptr ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// Every input control the window shows has a name, and no two share one: a screen reader's user
// tells them apart by it alone.
inline void ExpectOwnAccessibleNames(QWidget& window) {
    std::map<QString, QString> owners; // name -> control
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // A combo box's own list and line edit, a spin box's editor: parts of one control.
        if (!IsInputControl(*w) || !w->isVisibleTo(&window) ||
            (w->parentWidget() != nullptr && IsInputControl(*w->parentWidget())) ||
            qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) {
            continue;
        }
        const QString name = AccessibleName(*w);
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
        if (name.isEmpty()) {
            continue;
        }
        const auto [it, added] = owners.emplace(name, w->objectName());
        EXPECT_TRUE(added) << "\"" << name.toStdString() << "\": " << it->second.toStdString()
                           << " and " << w->objectName().toStdString();
    }
}

} // namespace testsupport
