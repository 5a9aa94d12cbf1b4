// Every setting of every settings dialog written through the real LKN1418 driver over UDP on
// 127.0.0.1 to the simulator, then read back through a fresh dialog.

#include "tests/support/DriverLink.h"
#include "ui/settings/NastavAdr.h"
#include "ui/settings/NastavDIO.h"
#include "ui/settings/NastavFrek.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Connects a record to the running simulator through the real driver. A test fills a writer
// dialog, lets WriteThenReadBack do the transfers, and then checks the image read back and the
// simulator's registers.
class SettingsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module.Ok()) << module.Error();
        ASSERT_EQ(link.InitResult(), 0u) << links::MessageText(data::kLinkLan, link.InitResult());
        data::SetDefaults(&data);
        // Set after SetDefaults, which would otherwise be free to replace them, and before
        // Connect, which needs the target. The port is the one the simulator reports.
        data.IpAddress = "127.0.0.1";
        data.UdpPort = module.Port();
        ASSERT_TRUE(link.Connect(toolLink)); // the module at the simulator's factory address
    }

    // Writes what the window holds with "Zapsat"; then a fresh dialog reads it back with
    // "Přečíst" and its working image is returned.
    template <typename Dialog> data::ConfigImage WriteThenReadBack(Dialog& writer) {
        Click(writer, "Button1");
        EXPECT_EQ(writer.StatusText(), QString::fromUtf8(" Konfigurace zapsána."));
        // The reader starts from the record's image, not the writer's, so a changed value can
        // reach it only by way of the module.
        Dialog reader;
        Open(reader);
        Click(reader, "Button2");
        EXPECT_EQ(reader.StatusText(), QString::fromUtf8(" Konfigurace přečtena."));
        // Neither dialog may have stored anything in the record; otherwise the reader could have
        // taken the values from there.
        EXPECT_EQ(data.Image, data::DefaultImage());
        return reader.WorkingImage();
    }

    // The transfer is finished when click returns, so callers check the status text straight away.
    static void Click(QWidget& dialog, const char* button) {
        dialog.findChild<QPushButton*>(button)->click();
    }

    void Open(ui::settings::SettingsDialog& dialog) {
        dialog.SetData(&data);
        dialog.SetLink(&toolLink);
        dialog.show();
    }

    // The link is built on the simulator and the session on the record, so each must be declared
    // after what it uses.
    fixtures::RunningSimulator module;
    testsupport::DriverLink link{data::kLinkLan, module};
    data::TData data;
    links::RecordSession toolLink{data};
};

TEST_F(SettingsEndToEnd, AddressAndBaudRate) {
    ui::settings::TForm12 writer;
    Open(writer);
    // The entry may be hexadecimal with a "0x" prefix: 0x2A is 42.
    writer.findChild<QLineEdit*>("Edit1")->setText("0x2A");
    writer.findChild<QComboBox*>("ComboBox1")->setCurrentIndex(8);
    const data::ConfigImage read = WriteThenReadBack(writer);
    EXPECT_EQ(read.Address, 42);
    EXPECT_EQ(read.BaudIndex, 8);
    EXPECT_EQ(module->Register(63), 42);
    EXPECT_EQ(module->Register(62), 8);
    // The new address takes effect at the module's next start only.
    EXPECT_EQ(module->ActiveAddress(), 1);
}

TEST_F(SettingsEndToEnd, DigitalInputsAndOutputs) {
    ui::settings::TForm14 writer;
    Open(writer);
    // First box and mask of each group. 0x5A ticks boxes 2, 4, 5 and 7, that is bits 1, 3, 4 and
    // 6.
    const std::pair<int, uint8_t> groups[] = {{1, 0x5A}, {33, 0xC3}, {65, 0x81}};
    for (const auto& [firstBox, mask] : groups) {
        for (int n = 0; n < 8; ++n) {
            writer.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(firstBox + n))
                ->setChecked((mask >> n) & 1);
        }
    }
    const data::ConfigImage read = WriteThenReadBack(writer);
    // Bits 8-31 are those of the image the reader was opened with.
    EXPECT_EQ(read.DinNegation, 0xFFFFFF5Au);
    EXPECT_EQ(read.DoutNegation, 0xFFFFFFC3u);
    EXPECT_EQ(read.DoutInitial, 0x81u);
    // The third group lands in the first register: 32 holds the initial state, 33 and 34 the
    // negations.
    EXPECT_EQ(module->Register(32), 0x81);
    EXPECT_EQ(module->Register(33), 0x5A);
    EXPECT_EQ(module->Register(34), 0xC3);
}

TEST_F(SettingsEndToEnd, FrequencyInput) {
    ui::settings::TForm4 writer;
    Open(writer);
    // Range 1 and the functions 1, 0 and 1, so the middle output differs from its neighbours and a
    // mix-up would show.
    for (const char* radio : {"RadioButton2", "RadioButton9", "RadioButton3", "RadioButton6"}) {
        writer.findChild<QRadioButton*>(radio)->setChecked(true);
    }
    // Includes the ends of the accepted ranges: 1000 for K1, 8388607 and 0 for the limits.
    const std::pair<const char*, const char*> edits[] = {
        {"Edit1", "1000"}, {"Edit2", "999"},     {"Edit3", "8388607"}, {"Edit4", "65536"},
        {"Edit5", "256"},  {"Edit6", "$123456"}, {"Edit7", "0"},       {"Edit8", "7"},
    };
    for (const auto& [name, text] : edits) {
        writer.findChild<QLineEdit*>(name)->setText(text);
    }
    const data::ConfigImage read = WriteThenReadBack(writer);
    EXPECT_EQ(read.FreqRange, 1);
    EXPECT_EQ(read.K1, 1000);
    EXPECT_EQ(read.K2, 999);
    EXPECT_EQ(read.OutFunction, (std::array<uint8_t, 3>{1, 0, 1}));
    EXPECT_EQ(read.ActLimit, (std::array<uint32_t, 3>{8388607, 256, 0}));
    EXPECT_EQ(read.DeactLimit, (std::array<uint32_t, 3>{65536, 0x123456, 7}));
    // K1 = 1000 = 0x03E8, low byte in the lower register.
    EXPECT_EQ(module->Register(2), 0xE8);
    EXPECT_EQ(module->Register(3), 0x03);
}

} // namespace
