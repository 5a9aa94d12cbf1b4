// Every window opens with the focus on the first control of its tab order, and Tab walks the
// controls in that order and back to the first.

#include "tests/app/AllWindows.h"
#include "tests/support/ScratchDirectory.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>

namespace {

QString NameOf(const QWidget* widget) {
    return widget != nullptr ? widget->objectName() : QStringLiteral("(none)");
}

// The tab order of each window; the first entry has the focus when the window opens. The main
// window has no control that takes the focus.
const std::map<std::string, QStringList>& TabOrders() {
    static const std::map<std::string, QStringList> orders = {
        {"Hlavni", {}},
        // With the LAN kind, whose three parameter boxes are all shown.
        {"Pripojeni",
         {"Edit1", "Edit2", "ComboBox1", "Button1", "Button2", "ComboBox2", "Edit3", "Edit4"}},
        {"NastavAdr", {"Edit1", "ComboBox1", "Button1", "Button2", "Button3", "Button4"}},
        {"NastavDIO",
         {"CheckBox1",  "CheckBox2",  "CheckBox3",  "CheckBox4",  "CheckBox5",  "CheckBox6",
          "CheckBox7",  "CheckBox8",  "CheckBox33", "CheckBox34", "CheckBox35", "CheckBox36",
          "CheckBox37", "CheckBox38", "CheckBox39", "CheckBox40", "CheckBox65", "CheckBox66",
          "CheckBox67", "CheckBox68", "CheckBox69", "CheckBox70", "CheckBox71", "CheckBox72",
          "Button1",    "Button2",    "Button3",    "Button4"}},
        // A group of radio buttons is one stop, at its checked button (the defaults check
        // "0 - 100 kHz" and "digitální výstup" three times).
        {"NastavFrek",
         {"RadioButton1", "Button1", "Button2", "Button3", "Button4", "RadioButton8",
          "RadioButton3", "RadioButton5", "Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6",
          "Edit7", "Edit8"}},
        {"OkamFrek", {"Button2"}},
        {"OkamDIN", {"Button1"}},
        {"OkamDOUT",
         {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7",
          "CheckBox8", "Button1", "Button2"}},
        // "Cancel" first: Space right after opening must not clear the status register.
        {"StatReg", {"Button1", "Button2"}},
    };
    return orders;
}

TEST(WindowFocus, EveryWindowStartsAtTheFirstControlOfItsTabOrderAndTabFollowsIt) {
    testsupport::ScratchDirectory dir;
    for (const WindowMaker& maker : AllWindows()) {
        SCOPED_TRACE(maker.unit);
        const QStringList& expected = TabOrders().at(maker.unit);
        data::TData record;
        data::SetDefaults(&record);
        record.LinkKind = data::kLinkLan;
        const std::unique_ptr<QWidget> window = maker.make(record, dir.PathOf("W_rt417.ini"));
        window->show();
        window->activateWindow();
        QCoreApplication::processEvents();

        if (expected.isEmpty()) {
            for (const QWidget* child : window->findChildren<QWidget*>()) {
                EXPECT_FALSE(child->isVisible() && (child->focusPolicy() & Qt::TabFocus))
                    << child->objectName().toStdString();
            }
            continue;
        }
        QStringList walked{NameOf(window->focusWidget())};
        for (int step = 0; step < expected.size(); ++step) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(window->focusWidget(), &tab);
            walked << NameOf(window->focusWidget());
        }
        EXPECT_EQ(
            walked.join(QStringLiteral(", ")).toStdString(),
            (QStringList(expected) << expected.first()).join(QStringLiteral(", ")).toStdString());
        window->close();
    }
}

} // namespace
