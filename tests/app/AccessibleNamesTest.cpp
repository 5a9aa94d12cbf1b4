// Every window read by a screen reader: each control the user fills in, ticks or picks from has
// a name of its own, also where several share one caption or a group box's title.

#include "tests/support/AccessibleNames.h"
#include "tests/app/AllWindows.h"
#include "tests/support/ScratchDirectory.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(AccessibleNames, EveryInputControlOfEveryWindowHasANameOfItsOwn) {
    testsupport::ScratchDirectory dir;
    data::TData record;
    data::SetDefaults(&record);
    // Every link kind, for the connection dialog's fields that change with it.
    for (const int kind :
         {data::kLinkCom, data::kLinkIsa, data::kLinkPci, data::kLinkUsb, data::kLinkLan}) {
        record.LinkKind = static_cast<uint8_t>(kind);
        for (const WindowMaker& maker : AllWindows()) {
            SCOPED_TRACE(std::string(maker.unit) + ", link kind " + std::to_string(kind));
            const std::unique_ptr<QWidget> window = maker.make(record, dir.PathOf("W_rt417.ini"));
            window->show();
            QCoreApplication::processEvents();
            testsupport::ExpectOwnAccessibleNames(*window);
        }
    }
}

// The names are the screen reader's alone: what the windows show stays as it was.
TEST(AccessibleNames, NamesLeaveTheCaptionsAsTheyAre) {
    data::TData record;
    data::SetDefaults(&record);
    ui::settings::TForm4 frequency;
    frequency.SetData(&record);
    frequency.show();
    const std::pair<const char*, const char*> named[] = {
        {"Edit1", "K1"},
        {"Edit2", "K2"},
        {"Edit3", "Aktivace DOUT0"},
        {"Edit4", "Deaktivace DOUT0"},
        {"Edit8", "Deaktivace DOUT2"},
    };
    for (const auto& [control, name] : named) {
        auto* edit = frequency.findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_NE(edit, nullptr) << control;
        EXPECT_EQ(testsupport::AccessibleName(*edit).toStdString(), name) << control;
    }
    EXPECT_EQ(frequency.findChild<QLabel*>(QStringLiteral("Label1"))->text(), "K1");
    EXPECT_EQ(frequency.findChild<QGroupBox*>(QStringLiteral("GroupBox6"))->title(),
              QString::fromUtf8(" Meze komparace "));
}

} // namespace
