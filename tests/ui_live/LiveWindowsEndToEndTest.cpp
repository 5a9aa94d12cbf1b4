// The live-value windows through the real LKN1418 driver over UDP on 127.0.0.1 to the simulator.

#include "tests/support/DriverLink.h"
#include "tests/support/WindowText.h"
#include "ui/live/OkamDIN.h"
#include "ui/live/OkamDOUT.h"
#include "ui/live/OkamFrek.h"
#include "ui/live/StatReg.h"

#include <QCheckBox>
#include <QLocale>
#include <QPushButton>

#include <cmath>

namespace {

// Runs each window against a real driver and compares what it shows with the simulator's own
// state, read or set through the module member. SetUp checks the simulator, then the driver, then
// the connection, and stops at the first that fails, so no test body runs on a half-open link.
class LiveWindowsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Ok()) << module.Error();
        ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkLan, link.InitResult());
        ASSERT_TRUE(link.Connect(toolLink)); // the module at the simulator's factory address
    }

    // The wording comes from the driver at run time, so the tests do not fix it; the windows put a
    // space in front.
    QString OkText() const {
        return QLatin1Char(' ') + QString::fromStdString(links::MessageText(data::kLinkLan, 0));
    }

    fixtures::RunningSimulator module;
    // Built from the simulator, so it must be declared after it; it is then also destroyed before
    // it.
    testsupport::DriverLink link{data::kLinkLan, module};
    data::TData data;
    links::RecordSession toolLink{data};
};

// A panel's number, whatever the locale's separator.
double Number(const ui::live::TForm3& window, const char* panel) {
    QString text = testsupport::TextOf(window, panel);
    text.replace(QLocale::system().decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Not fatal, because a function that returns a value cannot use ASSERT. Text that is no number
    // records a failure and the caller goes on with 0.
    EXPECT_TRUE(ok) << panel << ": " << text.toStdString();
    return value;
}

TEST_F(LiveWindowsEndToEnd, WrittenOutputsReachTheModule) {
    ui::live::TForm9 window;
    testsupport::Open(window, toolLink);
    window.findChild<QCheckBox*>("CheckBox2")->setChecked(true);
    window.findChild<QCheckBox*>("CheckBox7")->setChecked(true);
    window.findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(window.StatusText(), QString::fromUtf8(" Data zapsána"));
    // CheckBox2 is output 1 and CheckBox7 is output 6: 0x02 + 0x40 = 0x42.
    EXPECT_EQ(module->WrittenOutputs(), 0x42);
}

TEST_F(LiveWindowsEndToEnd, InputsShowAsTheModuleReportsThem) {
    module->SetRegister(33, 0x00); // no negation
    // Bits 0, 2, 5 and 7 are high, so with negation off the rows show the pins unchanged.
    module->PinInputs(0xA5);
    ui::live::TForm11 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    EXPECT_EQ(window.StatusText(), OkText());
    EXPECT_EQ(testsupport::LabelTexts(window, 33, 8),
              (std::vector<QString>{"1", "0", "1", "0", "0", "1", "0", "1"}));
}

TEST_F(LiveWindowsEndToEnd, StatusRegisterClears) {
    // Bit b is shown by the label numbered 33 + b, so bit 4 is Label37 and bit 31 is Label64.
    module->SetStatusWord(0x80000010); // PWR and bit 31
    ui::live::TForm15 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    EXPECT_EQ(window.StatusText(), OkText());
    EXPECT_EQ(testsupport::TextOf(window, "Label37"), "1");
    EXPECT_EQ(testsupport::TextOf(window, "Label64"), "1");

    window.findChild<QPushButton*>("Button2")->click();
    EXPECT_EQ(module->StatusWord(), 0u);
    EXPECT_EQ(testsupport::TextOf(window, "Label37"), "1"); // until the next poll

    // All 32 labels are checked, so the clear must have emptied the whole register and not just
    // the two bits set above.
    window.Timer1Timer();
    EXPECT_EQ(testsupport::LabelTexts(window, 33, 32),
              std::vector<QString>(32, QStringLiteral("0")));
}

TEST_F(LiveWindowsEndToEnd, FrequencyPeriodAndConvertedValueAgreeWithK1AndK2) {
    module->PinFrequency(1234.5);
    module->SetRegister(2, 7); // K1 = 7
    module->SetRegister(5, 3); // K2 = 3
    ui::live::TForm3 window;
    testsupport::Open(window, toolLink);
    window.Timer1Timer();
    // Fatal, because after a failed poll the panels would still hold older text and the numbers
    // below would mean nothing.
    ASSERT_EQ(window.StatusText(), OkText());

    const double frequency = Number(window, "Panel1");
    EXPECT_DOUBLE_EQ(frequency, 1234.5);
    // The period is about 0.000810045; nine decimal places leave an error below the tolerance of
    // 1e-9.
    EXPECT_NEAR(Number(window, "Panel2"), 1.0 / frequency, 1e-9); // shown to nine places
    // 1234.5 * 7 / 3 is exactly 2880.5, so no rounding in the display gets in the way of the exact
    // comparison.
    EXPECT_DOUBLE_EQ(Number(window, "Panel3"), frequency * 7 / 3);
    EXPECT_TRUE(testsupport::TimerOf(window)->isActive());
}

} // namespace
