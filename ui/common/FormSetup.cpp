#include "ui/common/FormSetup.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>

#include <algorithm>

namespace {

template <class Control> void GrowChildren(QWidget* form, const QString& namePattern) {
    const QRegularExpression name(namePattern);
    for (Control* control : form->findChildren<Control*>(name)) {
        const QSize hint = control->sizeHint();
        // Only wider: a taller box would overlap its neighbour on the designed pitch and take
        // its clicks.
        control->resize(std::max(control->width(), hint.width()), control->height());
    }
}

} // namespace

void TakeDefaultRoleFromButtons(QWidget* form) {
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void GrowToFitText(QWidget* form) {
    GrowChildren<QLabel>(form, QStringLiteral("^Label\\d+$"));
    GrowChildren<QRadioButton>(form, QStringLiteral("^RadioButton\\d+$"));
    GrowChildren<QCheckBox>(form, QStringLiteral("^CheckBox\\d+$"));
}

void FocusFirstControl(QWidget* control) {
    if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QWidget* first = nullptr;
        for (QWidget* w = group->nextInFocusChain(); w != group; w = w->nextInFocusChain()) {
            if (!group->isAncestorOf(w) || !(w->focusPolicy() & Qt::TabFocus) ||
                !w->isVisibleTo(group)) {
                continue;
            }
            auto* radio = qobject_cast<QRadioButton*>(w);
            if (radio != nullptr && radio->isChecked()) {
                first = w;
                break;
            }
            if (first == nullptr) {
                first = w;
            }
        }
        control = first;
    }
    if (control != nullptr) {
        control->setFocus(Qt::ActiveWindowFocusReason);
    }
}

QLabel* AddStatusPanel(QStatusBar* statusBar, int minimumWidth) {
    statusBar->setSizeGripEnabled(false);
    auto* panel = new QLabel(statusBar);
    panel->setObjectName(QStringLiteral("StatusPanel0"));
    panel->setTextFormat(Qt::PlainText);
    panel->setMinimumWidth(minimumWidth);
    statusBar->addWidget(panel, 1);
    return panel;
}
