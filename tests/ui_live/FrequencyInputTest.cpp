/*
 * Checks the window that shows frequency, period and converted value, read in that order by one
 * poll. The fake module supplies four bytes per value, and the tests compare the panels, the
 * status line and the request log after calling the timer handler directly. A failed read ends the
 * poll, so panels before it are new and those from it on are old. The timer runs only while the
 * window is shown and is stopped during a poll, so a slow poll cannot overlap the next one.
 */
#include "links/ModuleTransaction.h"
#include "tests/ui_live/LiveWindowFixture.h"
#include "ui/live/OkamFrek.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPushButton>

#include <functional>

namespace {

using FrequencyInputTest = LiveWindowTest;

// A value's text with the locale's separator in place of the point.
QString Shown(const char* withPoint) {
    // Lets expected values be written with a point while the test still passes on a system that
    // uses a decimal comma.
    return QString::fromLatin1(withPoint).replace(QLatin1Char('.'),
                                                  QLocale::system().decimalPoint());
}

// Panels are listed in the order in which a poll reads their values.
std::vector<QString> Panels(const ui::live::TForm3& window) {
    return {testsupport::TextOf(window, "Panel1"), testsupport::TextOf(window, "Panel2"),
            testsupport::TextOf(window, "Panel3")};
}

TEST_F(FrequencyInputTest, ShowsTheThreeValuesAsDecimalNumbers) {
    // The first bytes are the number, lowest first, and the last gives the decimal places: 0x3039
    // = 12345 with 2 places is 123.45, and 0x01F4 = 500 with 3 places is 0.500, its trailing zeros
    // kept.
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveFrequency, {0x39, 0x30, 0x00, 0x02});
    module.SetLive(protocol::kCmdReadLive, protocol::kLivePeriod, {0xF4, 0x01, 0x00, 0x03});
    // The top bit of the third byte is the sign, leaving 0x3039 as the magnitude. The top bit of
    // the fourth byte does not count towards the places, so 0x82 still means 2.
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveConverted, {0x39, 0x30, 0x80, 0x82});
    ui::live::TForm3 window;
    testsupport::Open(window, toolLink);
    EXPECT_EQ(Panels(window), (std::vector<QString>{"0", "0", "0"}));
    window.Timer1Timer();

    ASSERT_EQ(module.requests.size(), 3u);
    // Here i is both the position in the log and the index asked for, so the loop checks the order
    // as well as the content.
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(module.requests[i].address, kAddress);
        EXPECT_EQ(module.requests[i].command, protocol::kCmdReadLive);
        EXPECT_EQ(module.requests[i].index, i);
        EXPECT_EQ(module.requests[i].d, (std::array<uint8_t, 5>{}));
    }
    EXPECT_EQ(Panels(window),
              (std::vector<QString>{Shown("123.45"), Shown("0.500"), Shown("-123.45")}));
    EXPECT_EQ(window.StatusText(), kOkText);
}

// A value wider than its panel keeps its sign and first digits in view, cut on the right, and
// the panel's tooltip holds it whole; a short one stays centred.
TEST_F(FrequencyInputTest, AValueTooLongForItsPanelIsCutOnTheRightWithTheWholeAsTooltip) {
    // With the sign bit taken off, 0xFFFFFF leaves 0x7FFFFF = 8388607, and 18 places make it
    // -0.000000000008388607.
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveFrequency, {0xFF, 0xFF, 0xFF, 18});
    module.SetLive(protocol::kCmdReadLive, protocol::kLivePeriod, {0x05, 0x00, 0x00, 0x00});
    ui::live::TForm3 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    const auto* longValue = window.findChild<QLabel*>("Panel1");
    EXPECT_EQ(longValue->text(), Shown("-0.000000000008388607"));
    EXPECT_EQ(longValue->toolTip(), longValue->text());
    // Makes sure the text really is wider than the panel; otherwise the alignment check would
    // prove nothing about cutting.
    EXPECT_GT(longValue->sizeHint().width(), longValue->width());
    // The mask drops the vertical alignment flags, which would otherwise spoil the comparison.
    EXPECT_EQ(longValue->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    const auto* shortValue = window.findChild<QLabel*>("Panel2");
    EXPECT_EQ(shortValue->toolTip(), "5");
    EXPECT_EQ(shortValue->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

TEST_F(FrequencyInputTest, FailedReadLeavesTheLaterPanelsAsTheyWere) {
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveFrequency, {0x0A, 0, 0, 0});
    module.SetLive(protocol::kCmdReadLive, protocol::kLivePeriod, {0x01, 0, 0, 1});
    module.SetLive(protocol::kCmdReadLive, protocol::kLiveConverted, {0x14, 0, 0, 0});
    // Sends count from 0: the first poll uses 0 to 2, the second reads the frequency with 3 and
    // the period with 4.
    module.FailAt(4, 5); // the period read of the second poll
    ui::live::TForm3 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();

    module.SetLive(protocol::kCmdReadLive, protocol::kLiveFrequency, {0x0B, 0, 0, 0});
    window.Timer1Timer();
    ASSERT_EQ(module.requests.size(), 5u); // the converted value was not read
    // Only the frequency moved, from 10 to 11; 0.1 and 20 are left from the first poll.
    EXPECT_EQ(Panels(window), (std::vector<QString>{"11", Shown("0.1"), "20"}));
    EXPECT_EQ(window.StatusText(), FailureText(5));

    // The next poll starts again from the frequency.
    window.Timer1Timer();
    // Five earlier sends plus a full poll of three, so request 5 is the first of the new poll.
    ASSERT_EQ(module.requests.size(), 8u);
    EXPECT_EQ(module.requests[5].index, protocol::kLiveFrequency);
    EXPECT_EQ(window.StatusText(), kOkText);
}

TEST_F(FrequencyInputTest, TimerIsStoppedDuringAPollAndRestartedAfterIt) {
    ui::live::TForm3 window;
    QTimer* timer = testsupport::TimerOf(window);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive()); // until shown
    testsupport::Open(window, toolLink);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);

    std::vector<bool> activeDuringSends;
    uint32_t failWith = 0;
    // Answering from a callback lets the test look at the timer in the middle of a send. The
    // callback refers to locals of this test, so failWith can be changed between cases.
    driver.OnSend([&](const uint32_t* request, uint32_t* answer, uint32_t*, uint32_t* result) {
        activeDuringSends.push_back(timer->isActive());
        for (int k = 0; k < 4; ++k) {
            answer[k] = 0;
        }
        *result = request[2] == protocol::kLivePeriod ? failWith : 0;
        return *result;
    });

    struct Case {
        uint32_t failWith;
        size_t sends;
    };
    // A clean poll makes three sends; failing with 6 at the period read stops it after two.
    for (const Case& c : {Case{0, 3}, Case{6, 2}}) {
        failWith = c.failWith;
        activeDuringSends.clear();
        window.Timer1Timer();
        // One comparison covers both the number of sends and the timer being inactive at each.
        EXPECT_EQ(activeDuringSends, std::vector<bool>(c.sends, false));
        EXPECT_TRUE(timer->isActive());
        // A positive remaining time shows that the interval was started afresh after the poll,
        // also when the poll failed.
        EXPECT_GT(timer->remainingTime(), 0);
        EXPECT_EQ(timer->interval(), 500);
    }
    EXPECT_EQ(window.StatusText(), FailureText(6));
}

TEST_F(FrequencyInputTest, NotInitialisedLinkSendsNothingAndKeepsTheTimer) {
    data.LinkHandle = 0;
    ui::live::TForm3 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(window.StatusText(), kNotInitialised);
    EXPECT_EQ(Panels(window), (std::vector<QString>{"0", "0", "0"}));
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());

    ui::live::TForm3 unattached;
    unattached.show();
    unattached.Timer1Timer();
    EXPECT_TRUE(module.requests.empty());
    EXPECT_EQ(unattached.StatusText(), "");
}

TEST_F(FrequencyInputTest, EveryWayOfClosingStopsTheTimer) {
    const auto cancel = [](ui::live::TForm3& w) { w.findChild<QPushButton*>("Button2")->click(); };
    const auto escape = [](ui::live::TForm3& w) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &key);
    };
    const auto closeBox = [](ui::live::TForm3& w) { w.close(); };
    const std::vector<std::function<void(ui::live::TForm3&)>> closers = {cancel, escape, closeBox};
    // Each way of closing gets a new window, since the previous one is already hidden with its
    // timer stopped.
    for (const auto& closeIt : closers) {
        ui::live::TForm3 window;
        testsupport::Open(window, toolLink);
        ASSERT_TRUE(testsupport::TimerOf(window)->isActive());
        closeIt(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(testsupport::TimerOf(window)->isActive());
    }
}

} // namespace
