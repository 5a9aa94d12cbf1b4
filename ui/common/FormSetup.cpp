#include "ui/common/FormSetup.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace ui::common {

namespace {

// The geometry the form gave a widget, and the form's own size, kept so that every fit starts
// from the design whatever the fits before it did.
const char* const kDesignedGeometry = "rt417DesignedGeometry";
const char* const kDesignedSize = "rt417DesignedSize";
// The last pixel of a line is the space under its descenders, and a box's frame may take one:
// a control a pixel short of its size hint still shows its text whole.
constexpr int kSparePixel = 1;
// How far the first control inside a group box may reach above where the style would put its
// content: as far as the forms' design has it at the usual font, so a larger font keeps the
// same clearance from the frame's line under the title.
constexpr int kContentSlack = 4;
// The least room between a label's text and the control beside it.
constexpr int kLabelGap = 4;

// The controls whose text sets their width, by their designer names.
const QRegularExpression& FittedNames() {
    static const QRegularExpression names(
        QStringLiteral("^(Label|RadioButton|CheckBox|Button|ComboBox)\\d+$"));
    return names;
}

const QRegularExpression& GroupNames() {
    static const QRegularExpression names(QStringLiteral("^GroupBox\\d+$"));
    return names;
}

// The widgets the form places itself: those in a layout are the layout's.
std::vector<QWidget*> PlacedWidgets(QWidget* form) {
    std::vector<QWidget*> placed;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!w->isWindow() && w->parentWidget() != nullptr &&
            w->parentWidget()->layout() == nullptr) {
            placed.push_back(w);
        }
    }
    return placed;
}

// What the widget keeps under name: the value now, the first time it is asked.
QVariant KeptOnce(QWidget* w, const char* name, const QVariant& now) {
    QVariant kept = w->property(name);
    if (!kept.isValid()) {
        kept = now;
        w->setProperty(name, kept);
    }
    return kept;
}

QRect Designed(QWidget* w) {
    return KeptOnce(w, kDesignedGeometry, w->geometry()).toRect();
}

QSize DesignedSize(QWidget* form) {
    return KeptOnce(form, kDesignedSize, form->size()).toSize();
}

// How far a control may widen in the design: to the nearest sibling on its right that shares
// its rows, or else to its parent's right edge.
int DesignedRoom(QWidget* control) {
    const QRect own = Designed(control);
    QWidget* parent = control->parentWidget();
    int limit = parent->isWindow() ? DesignedSize(parent).width() : Designed(parent).width();
    for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling == control || sibling->isWindow() || sibling->isHidden()) {
            continue;
        }
        const QRect other = Designed(sibling);
        if (other.left() >= own.right() && other.top() < own.bottom() &&
            other.bottom() > own.top()) {
            limit = std::min(limit, other.left());
        }
    }
    return std::max(own.width(), limit - own.left());
}

// How tall a control's text may be in the design: its height, or less where the next control
// below it in its column starts sooner (the forms stack check boxes a pixel closer than their
// height), so stacked rows keep clear of each other.
int DesignedRows(QWidget* control) {
    const QRect own = Designed(control);
    int room = own.height();
    QWidget* parent = control->parentWidget();
    for (QWidget* sibling : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (sibling == control || sibling->isWindow() || sibling->isHidden()) {
            continue;
        }
        const QRect other = Designed(sibling);
        if (other.top() > own.top() && other.left() < own.right() && other.right() > own.left()) {
            room = std::min(room, other.top() - own.top());
        }
    }
    return std::max(room, 1);
}

// A group box as the style sees it, title and frame.
QStyleOptionGroupBox GroupOption(const QGroupBox* group) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    return option;
}

// The width a group box needs for its title, as the style places it.
int TitleWidth(const QGroupBox* group) {
    const QStyleOptionGroupBox option = GroupOption(group);
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, group);
    return title.right() + 1 + title.left();
}

// Where the style puts a group box's content, below the title and the frame's top line.
int ContentTop(const QGroupBox* group) {
    const QStyleOptionGroupBox option = GroupOption(group);
    return group->style()
        ->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group)
        .top();
}

// The height a control's text needs: a label, check box or radio button its font's line (their
// size hints add room for a focus frame the design never had), any other control its size hint.
int NeededHeight(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->fontMetrics().height() + 2 * label->margin();
    }
    if (qobject_cast<const QCheckBox*>(control) != nullptr ||
        qobject_cast<const QRadioButton*>(control) != nullptr) {
        return control->fontMetrics().height();
    }
    return control->sizeHint().height();
}

// Edit boxes keep their designed widths (what is typed is not known in advance) but need the
// height of their line.
const QRegularExpression& EditNames() {
    static const QRegularExpression names(QStringLiteral("^Edit\\d+$"));
    return names;
}

struct Scale {
    double x = 1.0;
    double y = 1.0;
    int X(int v) const { return static_cast<int>(std::lround(v * x)); }
    int Y(int v) const { return static_cast<int>(std::lround(v * y)); }
};

// The least scale of the design at which every text has its room: a control first widens into
// the free room beside it, and only a text that needs more widens the whole form. Heights follow
// the tallest text for its box, and group boxes give their titles room above their content.
Scale ScaleForText(QWidget* form) {
    Scale scale;
    for (QWidget* control : form->findChildren<QWidget*>(FittedNames())) {
        if (control->isWindow() || control->parentWidget()->layout() != nullptr) {
            continue;
        }
        // A label keeps a gap to the box beside it.
        const int gap = qobject_cast<QLabel*>(control) != nullptr ? kLabelGap : 0;
        scale.x = std::max(scale.x, static_cast<double>(control->sizeHint().width() + gap) /
                                        DesignedRoom(control));
        scale.y = std::max(scale.y, static_cast<double>(NeededHeight(control) - kSparePixel) /
                                        DesignedRows(control));
    }
    for (QWidget* edit : form->findChildren<QWidget*>(EditNames())) {
        if (!edit->isWindow() && edit->parentWidget()->layout() == nullptr) {
            scale.y = std::max(scale.y, static_cast<double>(NeededHeight(edit) - kSparePixel) /
                                            std::max(Designed(edit).height(), 1));
        }
    }
    for (QGroupBox* group : form->findChildren<QGroupBox*>(GroupNames())) {
        if (group->parentWidget()->layout() != nullptr) {
            continue;
        }
        scale.x = std::max(scale.x, static_cast<double>(TitleWidth(group)) / DesignedRoom(group));
        // The first control inside stands clear below the frame's top line, which the style
        // draws under the title, about where the style puts the box's content.
        int firstTop = Designed(group).height();
        for (QWidget* inside :
             group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            firstTop = std::min(firstTop, Designed(inside).top());
        }
        if (firstTop > 0) {
            scale.y = std::max(scale.y,
                               static_cast<double>(ContentTop(group) - kContentSlack) / firstTop);
        }
    }
    // As far as the screen allows.
    if (const QScreen* screen = form->screen()) {
        const QSize designed = DesignedSize(form);
        const QRect available = screen->availableGeometry();
        scale.x = std::min(scale.x, std::max(1.0, 0.95 * available.width() / designed.width()));
        scale.y = std::min(scale.y, std::max(1.0, 0.9 * available.height() / designed.height()));
    }
    return scale;
}

// Every placed widget at its designed place and size times the scale, the fitted controls then
// as wide as their texts within the room beside them; the form the design's size times the
// scale. One font for all: the form's.
void ScaleToText(QWidget* form) {
    const std::vector<QWidget*> placed = PlacedWidgets(form);
    for (QWidget* w : placed) {
        Designed(w);
        w->setFont(QFont());
    }
    const QSize designedSize = DesignedSize(form);
    if (form->layout() != nullptr) {
        return; // a laid-out form sizes itself
    }
    const Scale scale = ScaleForText(form);
    for (QWidget* w : placed) {
        const QRect d = Designed(w);
        w->setGeometry(scale.X(d.left()), scale.Y(d.top()), scale.X(d.width()),
                       scale.Y(d.height()));
    }
    for (QWidget* control : form->findChildren<QWidget*>(FittedNames())) {
        if (control->isWindow() || control->parentWidget()->layout() != nullptr) {
            continue;
        }
        const int room = scale.X(DesignedRoom(control));
        control->resize(std::clamp(control->sizeHint().width(), control->width(), room),
                        control->height());
    }
    for (QGroupBox* group : form->findChildren<QGroupBox*>(GroupNames())) {
        if (group->parentWidget()->layout() == nullptr) {
            const int room = scale.X(DesignedRoom(group));
            group->resize(std::clamp(TitleWidth(group), group->width(), room), group->height());
        }
    }
    form->setFixedSize(scale.X(designedSize.width()), scale.Y(designedSize.height()));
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
                        ScaleToText(form_);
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
    ScaleToText(form);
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

} // namespace ui::common
