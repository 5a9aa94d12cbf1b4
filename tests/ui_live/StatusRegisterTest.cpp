/*
 * Checks the window that shows a 32-bit status word as a grid of captions and values and can clear
 * it in the module. The helpers turn the grid into sets of bit numbers and captions, so a test
 * states only what should be set. Polling and clearing are separate: a clear sends its own command
 * and leaves the grid alone, and the next poll brings the new state. Polls are made by calling the
 * timer handler directly, which keeps the order of requests known.
 */
#include "links/ModuleTransaction.h"
#include "tests/ui_live/JournalledWriteCheck.h"
#include "tests/ui_live/LiveWindowFixture.h"
#include "ui/live/StatReg.h"

#include <QPushButton>

#include <set>

namespace {

using StatusRegisterTest = LiveWindowTest;

// The bits whose value label shows "1"; every other one must show "0".
std::set<int> SetBits(const ui::live::TForm15& window) {
    std::set<int> bits;
    // Element b is the label numbered 33 + b, the value of bit b.
    const std::vector<QString> values = testsupport::LabelTexts(window, 33, 32);
    for (int b = 0; b < 32; ++b) {
        // Without this check an empty or odd text would pass for a cleared bit.
        EXPECT_TRUE(values[b] == "0" || values[b] == "1") << "bit " << b;
        if (values[b] == "1") {
            bits.insert(b);
        }
    }
    return bits;
}

// The captions beside the value labels that show "1".
std::set<QString> SetCaptions(const ui::live::TForm15& window) {
    std::set<QString> captions;
    for (int b : SetBits(window)) {
        // The caption of bit b is the label numbered 1 + b, 32 below its value.
        captions.insert(testsupport::TextOf(window, QStringLiteral("Label%1").arg(1 + b)));
    }
    return captions;
}

TEST_F(StatusRegisterTest, ShowsEachBitBesideItsCaption) {
    // The bytes form the word lowest first: 0x74 is bits 2, 4, 5 and 6, while 0x80 in the second
    // byte is bit 8 + 7 = 15. Several bits share the caption "---", which a set holds once, so the
    // bit numbers are compared as well.
    struct Case {
        std::array<uint8_t, 4> d1to4;
        std::set<int> bits;
        std::set<QString> captions;
    };
    const Case cases[] = {
        {{0x02, 0, 0, 0}, {1}, {"FN"}},
        {{0x74, 0, 0, 0}, {2, 4, 5, 6}, {"PRF", "PWR", "RST", "ERR24"}},
        {{0, 0, 0, 0x80}, {31}, {"---"}},
        {{0x01, 0x80, 0x01, 0x00}, {0, 15, 16}, {"---"}},
    };
    // One window serves all the cases, so each poll must also put back to 0 the bits left by the
    // case before.
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    for (const Case& c : cases) {
        module.SetLive(protocol::kCmdReadStatus, 0, c.d1to4);
        window.Timer1Timer();
        EXPECT_EQ(SetBits(window), c.bits);
        EXPECT_EQ(SetCaptions(window), c.captions);
        EXPECT_EQ(window.StatusText(), kOkText);
    }
    ASSERT_EQ(module.requests.size(), 4u);
    EXPECT_EQ(module.requests[0].address, kAddress);
    EXPECT_EQ(module.requests[0].command, protocol::kCmdReadStatus);
    EXPECT_EQ(module.requests[0].index, 0);
    EXPECT_EQ(module.requests[0].d, (std::array<uint8_t, 5>{}));
}

TEST_F(StatusRegisterTest, FailedReadKeepsTheGrid) {
    module.SetLive(protocol::kCmdReadStatus, 0, {0x10, 0, 0, 0});
    // The second send fails with 3, so the grid must still show bit 4 from the first poll's 0x10.
    module.FailAt(1, 3);
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());
    EXPECT_EQ(testsupport::TimerOf(window)->interval(), 500);
    window.Timer1Timer();
    window.Timer1Timer();
    EXPECT_EQ(SetBits(window), std::set<int>{4});
    EXPECT_EQ(window.StatusText(), FailureText(3));
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());
}

TEST_F(StatusRegisterTest, ClearLeavesGridAndStatusUntilTheNextPoll) {
    module.SetLive(protocol::kCmdReadStatus, 0, {0x30, 0, 0, 0});
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();

    // The module reports zero from now on, so a window that read again as part of the clear would
    // be caught by the grid check below.
    module.SetLive(protocol::kCmdReadStatus, 0, {0, 0, 0, 0});
    window.findChild<QPushButton*>("Button2")->click();
    // The first poll and the clear, with no read added by the click.
    ASSERT_EQ(module.requests.size(), 2u);
    EXPECT_EQ(module.requests[1].address, kAddress);
    EXPECT_EQ(module.requests[1].command, protocol::kCmdClearStatus);
    EXPECT_EQ(module.requests[1].index, 0);
    EXPECT_EQ(module.requests[1].d, (std::array<uint8_t, 5>{}));
    // Bits 4 and 5 of the earlier 0x30 are still shown.
    EXPECT_EQ(SetBits(window), (std::set<int>{4, 5}));
    EXPECT_EQ(window.StatusText(), kOkText);

    window.Timer1Timer();
    EXPECT_EQ(SetBits(window), std::set<int>{});
}

TEST_F(StatusRegisterTest, FailedClearShowsItsText) {
    module.FailAt(0, 8);
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    window.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(window.StatusText(), FailureText(8));
}

// A clear is on record as the bridge records one; a journal that cannot be written refuses it.
TEST_F(StatusRegisterTest, AClearIsOnRecordAndAnUnwritableJournalRefusesIt) {
    // Each press must record one change of "status" to 0 with its earlier value null, although the
    // window could have polled it.
    ExpectWritesOnRecord<ui::live::TForm15>(
        *this,
        [](ui::live::TForm15& window) { window.findChild<QPushButton*>("Button2")->click(); },
        "status clear", {"status", nullptr, 0});
}

TEST_F(StatusRegisterTest, SendsNothingWhileTheLinkIsNotInitialised) {
    data.Connected = false;
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    EXPECT_EQ(window.StatusText(), kNotInitialised);
    // The poll has already put this text there; emptying the panel shows that the click sets it by
    // itself.
    window.findChild<QLabel*>("StatusPanel0")->clear();
    window.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(window.StatusText(), kNotInitialised);
    EXPECT_TRUE(module.requests.empty());

    // With no link given, neither the poll nor the clear sends anything or sets a message.
    ui::live::TForm15 unattached;
    unattached.show();
    unattached.Timer1Timer();
    unattached.findChild<QPushButton*>("Button2")->click();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(unattached.StatusText(), "");
}

} // namespace
