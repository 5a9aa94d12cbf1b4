#pragma once
// Opening a live-value window on a record, and reading its controls by their names.

#include "ui/live/LiveForm.h"

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace testsupport {

inline QString TextOf(const QWidget& window, const QString& name) {
    const auto* label = window.findChild<QLabel*>(name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(name);
}

// Texts of LabelN for N from first on.
inline std::vector<QString> LabelTexts(const QWidget& window, int first, int count) {
    std::vector<QString> texts;
    for (int n = first; n < first + count; ++n) {
        texts.push_back(TextOf(window, QStringLiteral("Label%1").arg(n)));
    }
    return texts;
}

inline QTimer* TimerOf(const QWidget& window) {
    return window.findChild<QTimer*>(QStringLiteral("Timer1"));
}

// Attaches the tool's link and its record, and shows the window, so it takes the module address.
inline void Open(ui::live::TLiveForm& window, links::RecordSession& toolLink) {
    window.SetData(&toolLink.Record());
    window.SetLink(&toolLink);
    window.show();
}

} // namespace testsupport
