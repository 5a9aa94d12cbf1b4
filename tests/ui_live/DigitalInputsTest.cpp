/*
 * Checks the window that polls the digital inputs, against a fake module that holds the answer and
 * logs each request. A test sets the answer, opens the window on the fixture's link, calls the
 * timer handler itself and then reads the rows and the status line. Calling the handler directly
 * gives one poll at a known moment, which is what lets the request counts be exact. The connection
 * record belongs to the fixture, so changing it in a test changes what an already open window does
 * on its next tick.
 */
#include "links/ModuleTransaction.h"
#include "tests/ui_live/LiveWindowFixture.h"
#include "ui/live/OkamDIN.h"

namespace {

using DigitalInputsTest = LiveWindowTest;

// Eight value labels numbered from 33; the captions are separate labels, 1 to 8.
std::vector<QString> Rows(const ui::live::TForm11& window) {
    return testsupport::LabelTexts(window, 33, 8);
}

std::vector<QString> Bits(std::initializer_list<const char*> texts) {
    std::vector<QString> bits;
    for (const char* t : texts) {
        bits.push_back(QString::fromLatin1(t));
    }
    return bits;
}

TEST_F(DigitalInputsTest, PollsEvery100MsFromCreation) {
    ui::live::TForm11 window;
    ASSERT_NE(testsupport::TimerOf(window), nullptr);
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());
    EXPECT_EQ(testsupport::TimerOf(window)->interval(), 100);
    EXPECT_EQ(window.findChild<QLabel*>("Label1")->text(), "DIN0");
    EXPECT_EQ(window.findChild<QLabel*>("Label8")->text(), "DIN7");
}

TEST_F(DigitalInputsTest, ShowsEachInputOnItsRow) {
    // 0xA5 has bits 0, 2, 5 and 7 set, so those rows show 1. The three 0xFF bytes would show up as
    // extra ones if the window read a wrong byte.
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveDigitalIo, {0xA5, 0xFF, 0xFF, 0xFF});
    ui::live::TForm11 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();

    ASSERT_EQ(module.requests.size(), 1u);
    const fixtures::SentRequest& sent = module.requests[0];
    EXPECT_EQ(sent.address, kAddress);
    EXPECT_EQ(sent.command, protocol::kCmdReadLive);
    EXPECT_EQ(sent.index, protocol::kLiveDigitalIo);
    EXPECT_EQ(sent.d, (std::array<uint8_t, 5>{}));
    EXPECT_EQ(Rows(window), Bits({"1", "0", "1", "0", "0", "1", "0", "1"}));
    EXPECT_EQ(window.StatusText(), kOkText);

    // Only D1 carries the inputs.
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveDigitalIo, {0x00, 0xFF, 0xFF, 0xFF});
    window.Timer1Timer();
    EXPECT_EQ(Rows(window), Bits({"0", "0", "0", "0", "0", "0", "0", "0"}));
}

TEST_F(DigitalInputsTest, FailedReadKeepsTheLastStates) {
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveDigitalIo, {0x81, 0, 0, 0});
    // Sends count from 0, so the first poll succeeds, the second fails with code 5 and the third
    // succeeds again.
    module.FailAt(1, 5);
    ui::live::TForm11 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    window.Timer1Timer();

    EXPECT_EQ(Rows(window), Bits({"1", "0", "0", "0", "0", "0", "0", "1"}));
    EXPECT_EQ(window.StatusText(), FailureText(5));
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());

    window.Timer1Timer();
    EXPECT_EQ(window.StatusText(), kOkText);
}

TEST_F(DigitalInputsTest, SendsNothingUntilTheLinkIsInitialised) {
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveDigitalIo, {0xFF, 0, 0, 0});
    // Kept because the loop overwrites the record's handle and needs the working one to restore
    // the link.
    const uint32_t handle = data.LinkHandle;
    struct Case {
        bool connected;
        uint32_t handle;
    };
    // Either half missing is enough to block the poll: a valid handle without the connected flag,
    // or the flag with a zero handle.
    for (const Case& c : {Case{false, handle}, Case{true, 0}}) {
        data.Connected = c.connected;
        data.LinkHandle = c.handle;
        ui::live::TForm11 window;
        testsupport::Open(window, toolLink);
        window.Timer1Timer();
        EXPECT_TRUE(module.requests.empty());
        EXPECT_EQ(window.StatusText(), kNotInitialised);
        EXPECT_EQ(Rows(window), Bits({"0", "0", "0", "0", "0", "0", "0", "0"}));
        EXPECT_TRUE(testsupport::TimerOf(window)->isActive());

        // Initialised elsewhere meanwhile: the next tick reads.
        data.Connected = true;
        data.LinkHandle = handle;
        window.Timer1Timer();
        EXPECT_EQ(module.requests.size(), 1u);
        EXPECT_EQ(Rows(window), Bits({"1", "1", "1", "1", "1", "1", "1", "1"}));
        // The fake module outlives the window of this round, so its log must be emptied before the
        // next round expects no requests.
        module.requests.clear();
    }
}

// The window is shown without being given a link, so even the status line stays empty instead of
// reporting a link that is not initialised.
TEST_F(DigitalInputsTest, WithoutARecordTicksDoNothing) {
    ui::live::TForm11 window;
    window.show();
    window.Timer1Timer();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(window.StatusText(), "");
}

} // namespace
