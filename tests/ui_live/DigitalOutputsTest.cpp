/*
 * Checks the window that sends eight check boxes to the module as one output byte. The helpers
 * tick boxes by output number and find the write button; a click then sends one request, which the
 * fake module logs for comparison. Nothing is read from the module first, so the boxes alone
 * decide the byte. A failed, refused or unconnected write is judged by the status line together
 * with the request log.
 */
#include "links/ModuleTransaction.h"
#include "tests/ui_live/JournalledWriteCheck.h"
#include "tests/ui_live/LiveWindowFixture.h"
#include "ui/live/OkamDOUT.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {

using DigitalOutputsTest = LiveWindowTest;

// Output n belongs to the box numbered n + 1, so output 0 is CheckBox1. Boxes are only ever ticked
// here, never cleared, so calling it twice gives the same state.
void Tick(ui::live::TForm9& window, std::initializer_list<int> outputs) {
    for (int n : outputs) {
        window.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(n + 1))->setChecked(true);
    }
}

QPushButton* Write(ui::live::TForm9& window) {
    return window.findChild<QPushButton*>("Button1");
}

TEST_F(DigitalOutputsTest, WritesTheTickedOutputsAsOneByte) {
    struct Case {
        std::initializer_list<int> ticked;
        uint8_t byte;
    };
    // Output n is bit n: outputs 1, 2 and 4 give 0x02 + 0x04 + 0x10 = 0x16. The empty list proves
    // that zero is written too, not skipped as nothing to do.
    for (const Case& c : {Case{{0, 7}, 0x81}, Case{{}, 0x00}, Case{{1, 2, 4}, 0x16}}) {
        module.requests.clear();
        ui::live::TForm9 window;
        testsupport::Open(window, toolLink);
        Tick(window, c.ticked);
        Write(window)->click();

        ASSERT_EQ(module.requests.size(), 1u);
        const fixtures::SentRequest& sent = module.requests[0];
        EXPECT_EQ(sent.address, kAddress);
        EXPECT_EQ(sent.command, protocol::kCmdWriteLive);
        EXPECT_EQ(sent.index, protocol::kLiveDigitalIo);
        // The byte travels in d[1]; d[0] and the rest stay zero.
        EXPECT_EQ(sent.d, (std::array<uint8_t, 5>{0, c.byte, 0, 0, 0}));
        // Its own text, not the driver's text for success.
        EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Data zapsána"));
    }
}

TEST_F(DigitalOutputsTest, FailedWriteShowsTheTextAndKeepsTheBoxes) {
    // Only the first send fails, so the second press of the same button succeeds.
    module.FailAt(0, 7);
    ui::live::TForm9 window;
    testsupport::Open(window, toolLink);
    Tick(window, {3});
    Write(window)->click();
    EXPECT_EQ(window.StatusText(), FailureText(7));
    EXPECT_TRUE(window.findChild<QCheckBox*>("CheckBox4")->isChecked());

    // Pressing again repeats the same write.
    Write(window)->click();
    ASSERT_EQ(module.requests.size(), 2u);
    // Output 3 is still ticked, hence 1 << 3 = 0x08 without ticking it again.
    EXPECT_EQ(module.requests[1].d[1], 0x08);
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Data zapsána"));
}

// The outputs written are on record, the ones they replaced unknown (nothing is read); a journal
// that cannot be written refuses the write.
TEST_F(DigitalOutputsTest, AWriteIsOnRecordAndAnUnwritableJournalRefusesIt) {
    ExpectWritesOnRecord<ui::live::TForm9>(*this,
                                           [](ui::live::TForm9& window) {
                                               // The check presses twice on one window; ticking
                                               // again changes nothing, so both writes carry 0x81.
                                               Tick(window, {0, 7});
                                               Write(window)->click();
                                           },
                                           "outputs", {"outputs", nullptr, 0x81});
}

TEST_F(DigitalOutputsTest, SendsNothingWhileTheLinkIsNotInitialised) {
    data.Connected = false;
    ui::live::TForm9 window;
    testsupport::Open(window, toolLink);
    Tick(window, {0});
    Write(window)->click();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(window.StatusText(), kNotInitialised);

    // Without a link the click is ignored silently, unlike the unconnected record above, which
    // gets a message.
    ui::live::TForm9 unattached;
    unattached.show();
    Write(unattached)->click();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(unattached.StatusText(), "");
}

TEST_F(DigitalOutputsTest, EnterPressesNoButton) {
    ui::live::TForm9 window;
    testsupport::Open(window, toolLink);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The key goes straight to the button, the widget most likely to react, and sendEvent returns
    // after it has been handled.
    QCoreApplication::sendEvent(Write(window), &enter);
    EXPECT_TRUE(module.requests.empty());
    EXPECT_TRUE(window.isVisible());
}

} // namespace
