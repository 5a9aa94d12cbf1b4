#pragma once
// What every writing live window must do with the journal of writes, checked the same way for
// each: two writes on record (the second failing), and a journal that cannot be written refusing
// the write before anything is sent.

#include "journal/Entry.h"
#include "tests/support/JournalFile.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/ui_live/LiveWindowFixture.h"
#include "ui/common/ModuleWindow.h"

#include <functional>
#include <string>
#include <vector>

// press: makes the window write once. The module's second answer fails with 7; each write must
// be an "interrupted" entry and its outcome, of program rt417 at the fixture's address, with
// the one change expected (its earlier value unknown: nothing is read first).
template <typename Window>
void ExpectWritesOnRecord(LiveWindowTest& test, const std::function<void(Window&)>& press,
                          const std::string& operation, const journal::Change& expected) {
    testsupport::ScratchDirectory scratch;
    {
        const testsupport::JournalFile journal(scratch.PathOf("journal.jsonl"));
        test.module.FailAt(1, 7);
        Window window;
        testsupport::Open(window, test.toolLink);
        press(window);
        press(window);
        EXPECT_EQ(window.StatusText(), FailureText(7));
        const std::vector<journal::Entry> entries = journal.Entries();
        ASSERT_EQ(entries.size(), 4u);
        const journal::Outcome outcomes[] = {journal::Outcome::Interrupted, journal::Outcome::Ok,
                                             journal::Outcome::Interrupted,
                                             journal::Outcome::Failed};
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].outcome, outcomes[i]) << i;
            EXPECT_EQ(entries[i].program, "rt417");
            EXPECT_EQ(entries[i].operation, operation);
            EXPECT_EQ(entries[i].address, LiveWindowTest::kAddress);
            ASSERT_EQ(entries[i].changes.size(), 1u);
            EXPECT_EQ(entries[i].changes[0].name, expected.name);
            EXPECT_TRUE(entries[i].changes[0].before.is_null());
            EXPECT_EQ(entries[i].changes[0].after, expected.after);
        }
        EXPECT_EQ(" " + entries[3].detail, FailureText(7).toStdString());
    }
    const testsupport::JournalFile journal(testsupport::kUnwritableJournal);
    test.module.requests.clear();
    Window window;
    testsupport::Open(window, test.toolLink);
    press(window);
    EXPECT_TRUE(test.module.requests.empty());
    EXPECT_EQ(window.StatusText(),
              QString::fromUtf8(ui::common::ModuleWindow::kJournalRefusedText));
}
