// The Tools windows by keyboard alone, no link needed: each opens with the focus on its first
// control, Tab walks the controls in reading order and back without being caught in a table,
// every button, check box, radio button and labelled box has an access key of its own, and every
// control a name a screen reader tells apart.

#include "tests/support/AccessibleNames.h"
#include "ui/tools/CommissionWindow.h"
#include "ui/tools/FrequencyTrendWindow.h"
#include "ui/tools/ModuleScanDialog.h"
#include "ui/tools/ProfileWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChartView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

struct ToolWindowCase {
    const char* name;
    std::function<std::unique_ptr<QDialog>()> make;
    QStringList tabOrder; // the first has the focus when the window opens
};

template <class Window> std::unique_ptr<QDialog> Make() {
    auto window = std::make_unique<Window>();
    if constexpr (std::is_base_of_v<ui::tools::ProfileWindow, Window>) {
        window->SetFileChooser([](QWidget*, bool) { return QString(); });
    }
    return window;
}

const std::vector<ToolWindowCase>& Cases() {
    static const std::vector<ToolWindowCase> cases = {
        // The stop and use buttons are off until a scan runs or finds a module.
        {"scan",
         Make<ui::tools::ModuleScanDialog>,
         {"firstAddress", "lastAddress", "currentBaud", "timeout", "firstOnly", "scanButton",
          "closeButton", "foundTable"}},
        // "Zastavit" is off until a run starts.
        {"commission",
         Make<ui::tools::CommissionWindow>,
         {"folderEdit", "loadButton", "planTable", "startButton", "closeButton"}},
        {"save", Make<ui::tools::SaveProfileWindow>, {"settingsTable", "closeButton"}},
        {"compare", Make<ui::tools::CompareProfileWindow>, {"settingsTable", "closeButton"}},
        // "Zapsat" is off until a file differs.
        {"write",
         Make<ui::tools::WriteProfileWindow>,
         {"settingsTable", "keepAddress", "keepBaud", "closeButton"}},
        {"trend",
         Make<ui::tools::FrequencyTrendWindow>,
         {"intervalBox", "spanBox", "pauseButton", "saveCsvButton", "saveImageButton",
          "recordButton", "closeButton"}},
    };
    return cases;
}

QString FocusName(const QWidget& window) {
    const QWidget* focus = window.focusWidget();
    return focus != nullptr ? focus->objectName() : QStringLiteral("(none)");
}

void Press(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window.focusWidget(), &press);
}

TEST(ToolWindowKeyboard, TabWalksTheControlsInReadingOrderAndNoTableKeepsIt) {
    for (const ToolWindowCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> window = c.make();
        // A table with rows, as after a scan that found two modules.
        if (auto* found = window->findChild<QTableWidget*>(QStringLiteral("foundTable"))) {
            found->setRowCount(2);
        }
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();

        QStringList walked{FocusName(*window)};
        for (int step = 0; step < c.tabOrder.size(); ++step) {
            Press(*window, Qt::Key_Tab);
            walked << FocusName(*window);
        }
        EXPECT_EQ(walked.join(QStringLiteral(", ")).toStdString(),
                  (QStringList(c.tabOrder) << c.tabOrder.first())
                      .join(QStringLiteral(", "))
                      .toStdString());
        // And back, also with Ctrl+Tab's partner out of a table.
        Press(*window, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(FocusName(*window), c.tabOrder.last());
        window->close();
    }
}

// The letter after '&' in a control's text, lower case; empty without one.
QString AccessKey(const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    return key.isEmpty() ? QString() : key.toString().toLower();
}

TEST(ToolWindowKeyboard, EveryControlHasAnAccessKeyOfItsOwn) {
    for (const ToolWindowCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> window = c.make();
        window->show();
        QCoreApplication::processEvents();
        std::map<QString, QString> owners; // access key -> control
        const auto take = [&](const QWidget& control, const QString& text) {
            const QString key = AccessKey(text);
            EXPECT_FALSE(key.isEmpty())
                << control.objectName().toStdString() << " \"" << text.toStdString() << "\"";
            if (key.isEmpty()) {
                return;
            }
            const auto [it, added] = owners.emplace(key, control.objectName());
            EXPECT_TRUE(added) << key.toStdString() << ": " << it->second.toStdString() << " and "
                               << control.objectName().toStdString();
        };
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(window.get()) && !button->text().isEmpty()) {
                take(*button, button->text());
            }
        }
        for (const QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy() != nullptr) {
                take(*label, label->text());
            }
        }
    }
}

TEST(ToolWindowKeyboard, EveryInputControlHasAnAccessibleNameOfItsOwn) {
    for (const ToolWindowCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<QDialog> window = c.make();
        window->show();
        QCoreApplication::processEvents();
        testsupport::ExpectOwnAccessibleNames(*window);
    }
}

TEST(ToolWindowKeyboard, TheTrendChartIsNoUnnamedTabStop) {
    ui::tools::FrequencyTrendWindow window;
    const auto* chart = window.findChild<QChartView*>(QStringLiteral("chartView"));
    ASSERT_NE(chart, nullptr);
    EXPECT_FALSE(chart->focusPolicy() & Qt::TabFocus);
    EXPECT_FALSE(chart->accessibleName().isEmpty());
}

} // namespace
