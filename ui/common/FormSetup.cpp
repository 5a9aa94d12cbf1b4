#include "ui/common/FormSetup.h"

#include <QCheckBox>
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
        control->resize(std::max(control->width(), hint.width()),
                        std::max(control->height(), hint.height()));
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

QLabel* AddStatusPanel(QStatusBar* statusBar, int minimumWidth) {
    statusBar->setSizeGripEnabled(false);
    auto* panel = new QLabel(statusBar);
    panel->setObjectName(QStringLiteral("StatusPanel0"));
    panel->setTextFormat(Qt::PlainText);
    panel->setMinimumWidth(minimumWidth);
    statusBar->addWidget(panel, 1);
    return panel;
}
