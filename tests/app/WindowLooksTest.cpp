// What every window looks like beyond its designed geometry: readable in a dark colour scheme,
// and no text cut, no menu folded away and no rows run together when the desktop's font is
// larger than the one the forms were drawn for (up to 16 pt), also when that font arrives after
// the window was made.

#include "tests/app/AllWindows.h"
#include "tests/support/ScratchDirectory.h"
#include "ui/common/ReadableControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// WCAG contrast ratio of two colours, 1 (none) to 21 (black on white).
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour painted behind a widget: its own background if it fills it, else the nearest
// ancestor's that does, else the window's.
QColor BackgroundBehind(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow()) {
            return w->palette().color(w->backgroundRole());
        }
    }
    return {};
}

QPalette DarkPalette() {
    QPalette dark;
    const QColor window(0x35, 0x35, 0x35), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::ToolTipBase, base);
    dark.setColor(QPalette::ToolTipText, text);
    return dark;
}

class WindowLooks : public ::testing::Test {
protected:
    // Makes a window as its opener does and shows it; the main window first shows a connected
    // module's address and baud rate in its panels, as after the connection dialog.
    std::unique_ptr<QWidget> Open(const WindowMaker& maker) {
        std::unique_ptr<QWidget> window = maker.make(record, dir.PathOf("W_rt417.ini"));
        window->show();
        if (auto* main = qobject_cast<app::TForm1*>(window.get())) {
            QTimer::singleShot(0, main, [] {
                if (QWidget* dialog = QApplication::activeModalWidget()) {
                    dialog->close();
                }
            });
            main->Pipojen1Click();
        }
        QCoreApplication::processEvents();
        return window;
    }

    static void SetPointSize(int points) {
        QFont font = QApplication::font();
        font.setPointSize(points);
        QApplication::setFont(font);
        // The widgets take the font from a posted event, the forms fit again after that.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
        }
    }

    void SetUp() override {
        data::SetDefaults(&record);
        record.LinkKind = data::kLinkLan;
        defaultFont_ = QApplication::font();
    }
    void TearDown() override {
        QApplication::setFont(defaultFont_);
        QApplication::setPalette(QPalette());
        QCoreApplication::processEvents();
    }

    testsupport::ScratchDirectory dir;
    data::TData record;

private:
    QFont defaultFont_;
};

TEST_F(WindowLooks, InADarkSchemeEveryTextStandsOutFromWhatIsBehindIt) {
    QApplication::setPalette(DarkPalette());
    for (const WindowMaker& maker : AllWindows()) {
        SCOPED_TRACE(maker.unit);
        const std::unique_ptr<QWidget> window = Open(maker);
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().trimmed().isEmpty()) {
                continue;
            }
            const QColor text = label->palette().color(label->foregroundRole());
            EXPECT_GE(Contrast(text, BackgroundBehind(label)), 4.5)
                << label->objectName().toStdString() << " \"" << label->text().toStdString()
                << "\"";
        }
    }
}

// Unticked check boxes and radio buttons, read from the pixels the style paints: some part of
// each indicator stands out from the window by at least 3 : 1.
TEST_F(WindowLooks, InADarkSchemeUntickedBoxesStandOutFromTheWindow) {
    const QString style = QApplication::style()->name();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(DarkPalette());
    ui::common::KeepIndicatorsVisible(*qApp);
    for (const WindowMaker& maker : AllWindows()) {
        SCOPED_TRACE(maker.unit);
        const std::unique_ptr<QWidget> window = Open(maker);
        for (QAbstractButton* box : window->findChildren<QAbstractButton*>()) {
            const bool check = qobject_cast<QCheckBox*>(box) != nullptr;
            if ((!check && qobject_cast<QRadioButton*>(box) == nullptr) || !box->isVisible() ||
                box->isChecked()) {
                continue;
            }
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect indicator = box->style()->subElementRect(
                check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option,
                box);
            const QImage pixels = box->grab().toImage();
            const QColor behind = BackgroundBehind(box);
            double best = 1.0;
            for (int y = indicator.top(); y <= indicator.bottom(); ++y) {
                for (int x = indicator.left(); x <= indicator.right(); ++x) {
                    best = std::max(best, Contrast(pixels.pixelColor(x, y), behind));
                }
            }
            EXPECT_GE(best, 3.0) << box->objectName().toStdString();
        }
    }
    QApplication::setStyle(style);
}

// The controls whose width follows their text, and where each stands.
std::map<QString, QRect> FittedGeometry(const QWidget& window) {
    std::map<QString, QRect> geometry;
    const QRegularExpression names(
        QStringLiteral("^(Label|RadioButton|CheckBox|Button|ComboBox|StatusPanel)\\d+$"));
    for (const QWidget* control : window.findChildren<QWidget*>(names)) {
        geometry[control->objectName()] = control->geometry();
    }
    return geometry;
}

// The text a control shows needs more room than it has. A status panel that reaches its bar's
// right edge may cut a long message: its tooltip holds the whole.
bool TextCut(const QWidget& w) {
    if (const auto* group = qobject_cast<const QGroupBox*>(&w)) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                           QStyle::SC_GroupBoxLabel, group);
        return title.right() >= group->width();
    }
    const auto* label = qobject_cast<const QLabel*>(&w);
    if (label != nullptr && label->text().isEmpty()) {
        return false;
    }
    if (label == nullptr && !qobject_cast<const QAbstractButton*>(&w) &&
        !qobject_cast<const QComboBox*>(&w)) {
        return false;
    }
    if (w.width() >= w.sizeHint().width()) {
        return false;
    }
    const auto* bar = qobject_cast<const QStatusBar*>(w.parentWidget());
    return bar == nullptr || w.geometry().right() < bar->contentsRect().right() - 4 ||
           w.toolTip() != label->text();
}

// Every shown text fits its control, every control its parent, and no text runs under a
// sibling drawn over it.
void ExpectNothingCut(const QWidget& window) {
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) {
            continue;
        }
        const std::string name = w->objectName().toStdString();
        EXPECT_FALSE(TextCut(*w)) << name << " " << w->width() << " " << w->sizeHint().width();
        if (qobject_cast<const QStatusBar*>(w->parentWidget()) == nullptr) {
            EXPECT_LE(w->geometry().right(), w->parentWidget()->width() - 1) << name;
        }
        // Siblings made later are drawn over a label's text.
        const auto* label = qobject_cast<const QLabel*>(w);
        if (label == nullptr || label->text().isEmpty()) {
            continue;
        }
        const QRect text(label->pos(), QSize(std::min(label->width(), label->sizeHint().width()),
                                             label->height()));
        const QObjectList& siblings = label->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto* over = qobject_cast<const QWidget*>(siblings[i]);
            if (over != nullptr && over->isVisible() && over->geometry().intersects(text)) {
                ADD_FAILURE() << name << " runs under " << over->objectName().toStdString();
            }
        }
    }
}

// Every menu of a window's bar in sight, none folded behind the bar's extension button.
void ExpectWholeMenuBar(const QWidget& window) {
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isVisible()) {
                EXPECT_LE(bar->actionGeometry(action).right(), bar->width() - 1)
                    << action->text().toStdString();
            }
        }
        const auto* extension = bar->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
        EXPECT_TRUE(extension == nullptr || !extension->isVisible());
    }
}

// A check box's or radio button's indicator grows with its text, within the control.
void ExpectIndicatorsToScale(const QWidget& window) {
    for (const QAbstractButton* box : window.findChildren<QAbstractButton*>()) {
        const bool check = qobject_cast<const QCheckBox*>(box) != nullptr;
        if ((!check && qobject_cast<const QRadioButton*>(box) == nullptr) || !box->isVisible()) {
            continue;
        }
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator = box->style()->subElementRect(
            check ? QStyle::SE_CheckBoxIndicator : QStyle::SE_RadioButtonIndicator, &option, box);
        EXPECT_GE(indicator.height(), 0.7 * box->fontMetrics().height())
            << box->objectName().toStdString();
        EXPECT_LE(indicator.height(), box->height()) << box->objectName().toStdString();
    }
}

// Check boxes and radio buttons stacked in a column keep their lines clear of each other.
void ExpectRowsApart(const QWidget& window) {
    const auto stacked = [](const QWidget* w) {
        return w->isVisible() && (qobject_cast<const QCheckBox*>(w) != nullptr ||
                                  qobject_cast<const QRadioButton*>(w) != nullptr);
    };
    for (const QWidget* box : window.findChildren<QWidget*>()) {
        if (!stacked(box)) {
            continue;
        }
        for (const QWidget* below :
             box->parentWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (below != box && stacked(below) && below->y() > box->y() &&
                below->x() < box->geometry().right() && below->geometry().right() > box->x()) {
                EXPECT_GE(below->y() - box->y(), box->fontMetrics().height() - 1)
                    << box->objectName().toStdString() << " and "
                    << below->objectName().toStdString();
            }
        }
    }
}

TEST_F(WindowLooks, At10To16PointsEveryTextIsWholeInOneFontAndTheArrangementIsKept) {
    // The tool's style, as it starts.
    ui::common::KeepIndicatorsVisible(*qApp);
    std::vector<std::unique_ptr<QWidget>> madeBefore;
    std::vector<std::map<QString, QRect>> designed;
    std::vector<QSize> designedSizes;
    for (const WindowMaker& maker : AllWindows()) {
        madeBefore.push_back(Open(maker));
        designed.push_back(FittedGeometry(*madeBefore.back()));
        designedSizes.push_back(madeBefore.back()->size());
    }
    std::vector<int> pixels(AllWindows().size(), 0);
    for (const int points : {10, 12, 14, 16}) {
        SetPointSize(points);
        for (size_t i = 0; i < AllWindows().size(); ++i) {
            QWidget& window = *madeBefore[i];
            // Every window follows the larger font, also one with a font of its own.
            const int height = QFontInfo(window.font()).pixelSize();
            EXPECT_GT(height, pixels[i]) << AllWindows()[i].unit << " at " << points << " pt";
            pixels[i] = height;
            SCOPED_TRACE(std::string(AllWindows()[i].unit) + " at " + std::to_string(points) +
                         " pt");
            // As far as the screen allows: a window that reached its edge may cut a text.
            const QRect screen = window.screen()->availableGeometry();
            if (window.width() < 0.95 * screen.width() - 1 &&
                window.height() < 0.9 * screen.height() - 1) {
                ExpectNothingCut(window);
            }
            ExpectWholeMenuBar(window);
            ExpectRowsApart(window);
            ExpectIndicatorsToScale(window);
            // One font size in the whole window.
            for (const QWidget* w : window.findChildren<QWidget*>()) {
                if (w->isVisible() && !w->isWindow()) {
                    EXPECT_EQ(w->font().pointSizeF(), window.font().pointSizeF())
                        << w->objectName().toStdString();
                }
            }
            // No control inside a group box runs into the frame's top line under its title: it
            // stands no more than a style's margin above where the style puts the content.
            for (const QGroupBox* group : window.findChildren<QGroupBox*>()) {
                QStyleOptionGroupBox option;
                option.initFrom(group);
                option.text = group->title();
                option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
                const int contentTop = group->style()
                                           ->subControlRect(QStyle::CC_GroupBox, &option,
                                                            QStyle::SC_GroupBoxContents, group)
                                           .top();
                for (const QWidget* inside :
                     group->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                    if (inside->isVisible()) {
                        EXPECT_GE(inside->y(), contentTop - 4)
                            << inside->objectName().toStdString();
                    }
                }
            }
            // A label's box holds its line whole, descenders included (the line's last pixel is
            // blank).
            for (const QLabel* label : window.findChildren<QLabel*>()) {
                if (label->isVisible() && !label->text().isEmpty() &&
                    qobject_cast<const QStatusBar*>(label->parentWidget()) == nullptr) {
                    EXPECT_GE(label->height(), label->fontMetrics().height() - 1)
                        << label->objectName().toStdString();
                }
            }
            // The design's arrangement, grown alike: every control where the design puts it,
            // in proportion. The main window is laid out by Qt.
            if (qobject_cast<app::TForm1*>(&window) == nullptr) {
                const double sx = static_cast<double>(window.width()) / designedSizes[i].width();
                const double sy = static_cast<double>(window.height()) / designedSizes[i].height();
                EXPECT_GE(sx, 1.0);
                EXPECT_GE(sy, 1.0);
                for (const auto& [name, now] : FittedGeometry(window)) {
                    if (name.startsWith(QStringLiteral("StatusPanel"))) {
                        continue; // the bar lays its panels out
                    }
                    const QRect& before = designed[i].at(name);
                    EXPECT_NEAR(now.left(), before.left() * sx, 2.0) << name.toStdString();
                    EXPECT_NEAR(now.top(), before.top() * sy, 2.0) << name.toStdString();
                    EXPECT_NEAR(now.height(), before.height() * sy, 2.0) << name.toStdString();
                }
            }
            // A window made under that font fits alike.
            const std::unique_ptr<QWidget> fresh = Open(AllWindows()[i]);
            EXPECT_EQ(FittedGeometry(*fresh), FittedGeometry(window));
            EXPECT_EQ(fresh->size(), window.size());
            // The main window before its first connection, its status bar at the start texts.
            if (qobject_cast<app::TForm1*>(&window) != nullptr) {
                const std::unique_ptr<QWidget> unconnected =
                    AllWindows()[i].make(record, dir.PathOf("W_rt417.ini"));
                unconnected->show();
                QCoreApplication::processEvents();
                ExpectWholeMenuBar(*unconnected);
            }
        }
    }
}

} // namespace
