#include "ui/common/FormSetup.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>

#include <algorithm>
#include <functional>

namespace {

// The width the form gave a control, kept so that a later fit never goes below it.
const char* const kDesignedWidth = "rt417DesignedWidth";
// A text that cannot have the room it needs is set smaller, but never below this.
constexpr double kSmallestPoints = 7.0;

// The controls whose text sets their width, by their designer names.
const QRegularExpression& FittedNames() {
    static const QRegularExpression names(
        QStringLiteral("^(Label|RadioButton|CheckBox|Button|ComboBox)\\d+$"));
    return names;
}

int DesignedWidth(QWidget* control) {
    QVariant designed = control->property(kDesignedWidth);
    if (!designed.isValid()) {
        designed = control->width();
        control->setProperty(kDesignedWidth, designed);
    }
    return designed.toInt();
}

// How far a control may widen in place: to the nearest sibling on its right that shares its
// rows, or else to its parent's right edge.
int RoomToTheRight(const QWidget* control) {
    const QRect own = control->geometry();
    int limit = control->parentWidget()->width();
    for (const QWidget* sibling :
         control->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect other = sibling->geometry();
        if (sibling != control && !sibling->isWindow() && other.left() >= own.right() &&
            other.top() < own.bottom() && other.bottom() > own.top()) {
            limit = std::min(limit, other.left());
        }
    }
    return limit - own.left();
}

// The form's font with every property set, so that a control given it takes all of it and
// nothing from a group box whose title was set smaller.
QFont WholeFont(const QWidget* form) {
    QFont font = form->font();
    font.setResolveMask(QFont::AllPropertiesResolved);
    return font;
}

// Sets the control in the form's font and, while its text needs more than the room it has, in
// smaller sizes of it: a text made smaller is read, one run under its neighbour is not.
void ShrinkUntilItFits(QWidget* control, const QFont& formFont, int room,
                       const std::function<int()>& needed) {
    QFont font = formFont;
    control->setFont(font);
    while (needed() > room && font.pointSizeF() - 0.5 >= kSmallestPoints) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        control->setFont(font);
    }
}

// Widens each control in place for its text, never below its designed width and only as far as
// the room beside it allows. Only wider: a taller box would overlap its neighbour on the designed
// pitch and take its clicks.
void FitChildren(QWidget* form) {
    const QFont formFont = WholeFont(form);
    for (QWidget* control : form->findChildren<QWidget*>(FittedNames())) {
        const int designed = DesignedWidth(control);
        control->resize(designed, control->height());
        const int room = std::max(designed, RoomToTheRight(control));
        ShrinkUntilItFits(control, formFont, room,
                          [control] { return control->sizeHint().width(); });
        control->resize(std::clamp(control->sizeHint().width(), designed, room), control->height());
    }
}

// The width a group box needs for its title, as the style places it.
int TitleWidth(const QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, group);
    return title.right() + 1 + title.left();
}

// Group boxes widen for their titles as far as the room beside them allows; a title that still
// does not fit is set smaller, the controls inside keeping the form's font.
void FitGroupTitles(QWidget* form) {
    static const QRegularExpression names(QStringLiteral("^GroupBox\\d+$"));
    const QFont formFont = WholeFont(form);
    for (QGroupBox* group : form->findChildren<QGroupBox*>(names)) {
        const int designed = DesignedWidth(group);
        group->resize(designed, group->height());
        const int room = std::max(designed, RoomToTheRight(group));
        ShrinkUntilItFits(group, formFont, room, [group] { return TitleWidth(group); });
        for (QWidget* inside :
             group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            inside->setFont(formFont);
        }
        group->resize(std::clamp(TitleWidth(group), designed, room), group->height());
    }
}

// Fits the form's texts again when its font or style changes after it was made: a desktop
// theme's font may arrive only then.
class RefitOnFontChange : public QObject {
public:
    static constexpr const char* kName = "rt417RefitOnFontChange";

    explicit RefitOnFontChange(QWidget* form) : QObject(form), form_(form) {
        setObjectName(QString::fromLatin1(kName));
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == form_ && !pending_ &&
            (type == QEvent::FontChange || type == QEvent::StyleChange)) {
            // After every widget has taken the new font or style.
            pending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    pending_ = false;
                    if (form_ != nullptr) {
                        FitGroupTitles(form_);
                        FitChildren(form_);
                    }
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> form_;
    bool pending_ = false;
};

} // namespace

void TakeDefaultRoleFromButtons(QWidget* form) {
    for (QPushButton* button : form->findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}

void GrowToFitText(QWidget* form) {
    FitGroupTitles(form);
    FitChildren(form);
    const QString refitName = QString::fromLatin1(RefitOnFontChange::kName);
    if (form->findChild<QObject*>(refitName, Qt::FindDirectChildrenOnly) == nullptr) {
        new RefitOnFontChange(form);
    }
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
