/*
 * Checks the digital input/output dialog against a fake module: how its 24 check boxes map to
 * three masks, which registers a read and a write use, and where each stops on an error. The tests
 * show the dialog through the shared fixture, click Button2 to read, Button1 to write or Button3
 * to accept, then compare the recorded status texts and requests with the boxes and the working
 * image. Register 32 holds the initial output state, 33 the input negation and 34 the output
 * negation, so the transfer order is not the order of the box numbers.
 */
#include "ui/settings/NastavDIO.h"
#include "tests/ui_settings/SettingsDialogFixture.h"

#include <QCheckBox>
#include <QGroupBox>

namespace {

class NastavDIOTest : public SettingsDialogTest<ui::settings::TForm14> {
protected:
    // The eight boxes of a group as a mask, box n = bit n.
    uint32_t Ticked(int firstBox) const {
        uint32_t mask = 0;
        for (int n = 0; n < 8; ++n) {
            if (dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(firstBox + n))
                    ->isChecked()) {
                mask |= 1u << n;
            }
        }
        return mask;
    }
    // The inverse of Ticked. It also clears boxes whose bit is 0, so earlier ticks of the group do
    // not survive: Tick(33, 0x34) leaves CheckBox35, 37 and 38 ticked.
    void Tick(int firstBox, uint32_t mask) {
        for (int n = 0; n < 8; ++n) {
            dialog->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(firstBox + n))
                ->setChecked((mask >> n) & 1u);
        }
    }
    // Number of each group's first box. Channel n is box first + n, which gives CheckBox1-8, 33-40
    // and 65-72.
    static constexpr int kDinNegation = 1;
    static constexpr int kDoutNegation = 33;
    static constexpr int kDoutInitial = 65;
};

TEST_F(NastavDIOTest, FormShowsTheDefaults) {
    Show();
    EXPECT_EQ(dialog->windowTitle(), Utf8("Nastavení digitálních vstupů/výstupů"));
    EXPECT_EQ(dialog->size(), QSize(451, 273));
    EXPECT_EQ(Ticked(kDinNegation), 0xFFu);
    EXPECT_EQ(Ticked(kDoutNegation), 0xFFu);
    EXPECT_EQ(Ticked(kDoutInitial), 0u);
    EXPECT_EQ(dialog->findChild<QCheckBox*>("CheckBox8")->text(), "DIN7");
    EXPECT_EQ(dialog->findChild<QCheckBox*>("CheckBox72")->text(), "DOUT7");
    // In its designed place; a wider system font may widen it, never narrow it.
    const QRect box = dialog->findChild<QCheckBox*>("CheckBox40")->geometry();
    EXPECT_EQ(box.topLeft(), QPoint(8, 128));
    EXPECT_GE(box.width(), 65);
    EXPECT_GE(box.height(), 17);
    // The group captions keep their blanks.
    EXPECT_EQ(dialog->findChild<QGroupBox*>("GroupBox1")->title(), " Negace DIN ");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("GroupBox2")->title(), "Negace DOUT ");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("GroupBox3")->title(), Utf8(" Počáteční stav DOUT "));
    EXPECT_EQ(dialog->findChild<QWidget*>("StatusBar1")->geometry(), QRect(0, 254, 451, 19));
}

TEST_F(NastavDIOTest, ReadFillsTheLowByteOfEachMaskAndPausesAfterEveryRegister) {
    module.registers[32] = 0x81;
    module.registers[33] = 0x5A;
    module.registers[34] = 0x0F;
    Show();
    ClickWatchingMessageRuns("Button2");
    EXPECT_EQ(statuses, ReadTexts({0, 8, 41, 75}));
    EXPECT_EQ(RegisterRequests(), (std::vector<Sent>{ReadOf(32), ReadOf(33), ReadOf(34)}));
    // Messages ran once one, two and three requests were out, and not before the first.
    EXPECT_EQ(messageRuns, (std::vector<size_t>{1, 2, 3}));
    // DIN1, DIN3, DIN4 and DIN6 ticked.
    EXPECT_EQ(Ticked(kDinNegation), 0x5Au);
    EXPECT_EQ(Ticked(kDoutNegation), 0x0Fu);
    EXPECT_EQ(Ticked(kDoutInitial), 0x81u);
    // A read replaces bits 0-7 and keeps the rest of the image: the defaults have ones in bits
    // 8-31 of both negations and zeros in the initial state.
    EXPECT_EQ(dialog->WorkingImage().DinNegation, 0xFFFFFF5Au);
    EXPECT_EQ(dialog->WorkingImage().DoutNegation, 0xFFFFFF0Fu);
    EXPECT_EQ(dialog->WorkingImage().DoutInitial, 0x81u);
}

TEST_F(NastavDIOTest, WriteSendsAllThreeRegistersWithAPauseAfterEachTransaction) {
    Show();
    Tick(kDinNegation, 0x12);
    Tick(kDoutNegation, 0x34);
    Tick(kDoutInitial, 0x56);
    ClickWatchingMessageRuns("Button1");
    QStringList expected{" "};
    expected << WriteTexts({0, 8, 41, 75});
    EXPECT_EQ(statuses, expected);
    // A write is checked by reading the same register back before the next one is written, hence
    // six requests for three registers.
    EXPECT_EQ(RegisterRequests(),
              (std::vector<Sent>{WriteOf(32, 0x56), ReadOf(32), WriteOf(33, 0x12), ReadOf(33),
                                 WriteOf(34, 0x34), ReadOf(34)}));
    EXPECT_EQ(messageRuns, (std::vector<size_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(NastavDIOTest, FailedReadOfTheInputNegationKeepsTheOldNegations) {
    module.registers[32] = 0x03;
    module.registers[33] = 0x00;
    // Requests count from 0, so the read of register 33 fails with code 7. The failed request is
    // still recorded, and register 34 is not asked for.
    module.FailAt(1, 7);
    Show();
    Click("Button2");
    EXPECT_EQ(statuses, ReadProgress({0, 8}) << LinkErrorShown(7));
    EXPECT_EQ(module.requests.size(), 2u);
    EXPECT_EQ(Ticked(kDoutInitial), 0x03u);
    EXPECT_EQ(Ticked(kDinNegation), 0xFFu);
    EXPECT_EQ(Ticked(kDoutNegation), 0xFFu);
}

TEST_F(NastavDIOTest, WriteStopsAtAFailedTransactionOrAMismatch) {
    {
        module.FailAt(2, 4); // the write of register 33
        Show();
        Click("Button1");
        QStringList expected{" "};
        expected << WriteProgress({0, 8}) << LinkErrorShown(4);
        EXPECT_EQ(statuses, expected);
        EXPECT_EQ(module.requests.size(), 3u);
    }
    {
        // While it is in scope this second module answers on the same driver. It reads back 1
        // where the dialog wrote 0, so the write ends after the first pair.
        fixtures::FakeModule mismatching(driver);
        mismatching.ReadBackOverride(32, 0x01);
        Show();
        Click("Button1");
        EXPECT_EQ(statuses.last(), kMismatchText);
        ASSERT_EQ(mismatching.requests.size(), 2u);
        EXPECT_EQ(mismatching.requests[1].d[1], 32);
    }
}

TEST_F(NastavDIOTest, OkStoresOnlyTheEightChannelBits) {
    Show();
    Click("Button3");
    EXPECT_FALSE(dialog->isVisible());
    // The mask is built from the boxes alone: unlike after a read, bits 8-31 end up 0.
    EXPECT_EQ(data.Image.DinNegation, 0xFFu);
    EXPECT_EQ(data.Image.DoutNegation, 0xFFu);
    EXPECT_EQ(data.Image.DoutInitial, 0u);
}

} // namespace
