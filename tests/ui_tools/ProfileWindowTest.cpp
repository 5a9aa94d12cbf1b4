// The profile windows of the Tools menu through the real LKN1418 driver over UDP on 127.0.0.1 to
// a simulated bus of two modules.

#include "ui/tools/ProfileWindow.h"
#include "config/model/Profile.h"
#include "config/model/RegisterMap.h"
#include "tests/support/DriverLink.h"
#include "tests/support/ScratchDirectory.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using ui::tools::ProfileWindow;

constexpr uint8_t kFirst = 1;  // the factory address
constexpr uint8_t kSecond = 2; // a module already given an address of its own
constexpr std::size_t kFirstPlace = 0;
constexpr std::size_t kSecondPlace = 1;

RunningSimulator::Options TwoModules() {
    RunningSimulator::Options options;
    options.modules = {RunningSimulator::At(kFirst), RunningSimulator::At(kSecond)};
    return options;
}

class ProfileWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        ASSERT_EQ(link.InitResult(), 0u) << MessageText(kLinkLan, link.InitResult());
        SetDefaults(&data);
        data.IpAddress = "127.0.0.1";
        data.UdpPort = bus.Port();
        link.Connect(data, kFirst);
    }

    // Opens the window as the main window does, answers its file dialog with path, and waits
    // for the outcome of its first operation.
    void Open(ProfileWindow& window, const std::string& path) {
        window.SetData(&data);
        window.SetFileChooser([this, path](QWidget*, bool saving) {
            ++fileDialogs;
            lastSaving = saving;
            return QString::fromStdString(path);
        });
        window.show();
        WaitForOutcome(window);
    }

    static void WaitForOutcome(ProfileWindow& window) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000 &&
               (window.StatusText() == " " || window.StatusText().startsWith(" Probíhá"))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    static QPushButton* Button(QWidget& window, const char* name) {
        return window.findChild<QPushButton*>(name);
    }

    std::string Registers(std::size_t place) {
        std::string registers;
        for (uint8_t reg = 0; reg < config::model::kRegisterCount; ++reg) {
            registers += static_cast<char>(bus->Register(reg, place));
        }
        return registers;
    }

    RunningSimulator bus{TwoModules()};
    // Every request here is answered: a long time-out costs nothing and rides out a busy machine.
    DriverLink link{kLinkLan, bus, 1000};
    TData data;
    testsupport::ScratchDirectory dir;
    int fileDialogs = 0;
    bool lastSaving = false;
};

// Commissioning: the configuration of one module, kept in a file, given to the next.
TEST_F(ProfileWindows, AProfileSavedFromOneModuleAndWrittenToAnotherLeavesThemEqual) {
    const std::pair<uint8_t, uint8_t> changes[] = {
        {config::model::kRegFreqRange, 1},      {config::model::kRegK1, 0xE8},
        {config::model::kRegK1 + 1, 0x03},      {config::model::kRegDinNegation, 0x5A},
        {config::model::kRegDoutInitial, 0x81}, {config::model::kRegActLimit0 + 2, 0x12}};
    for (const auto& [reg, value] : changes) {
        bus->SetRegister(reg, value, kFirstPlace);
    }
    const std::string path = dir.PathOf("first.rt417");
    {
        ui::tools::SaveProfileWindow window;
        Open(window, path);
        EXPECT_TRUE(lastSaving);
        EXPECT_EQ(window.StatusText(), " Konfigurace uložena do souboru first.rt417.");
    }
    std::string error;
    const std::optional<config::model::ProfileValues> saved =
        config::model::ReadProfileFile(path, error);
    ASSERT_TRUE(saved) << error;

    data.ModuleAddress = kSecond;
    ui::tools::WriteProfileWindow window;
    Open(window, path);
    EXPECT_FALSE(lastSaving);
    EXPECT_EQ(window.StatusText().toStdString(),
              " Konfigurace přečtena, od souboru se liší nastavení: 6.");
    EXPECT_EQ(window.Row(0), QStringList({"2", "1", "liší se, ponechá se"})); // address
    EXPECT_EQ(window.Row(3), QStringList({"1", "1000", "liší se"}));          // k1
    EXPECT_EQ(window.Row(4), QStringList({"1", "1", ""}));                    // k2

    Button(window, "Button1")->click();
    EXPECT_EQ(window.StatusText(), " Konfigurace zapsána.");
    EXPECT_EQ(window.Row(3), QStringList({"1000", "1000", ""}));
    EXPECT_FALSE(Button(window, "Button1")->isEnabled());

    // Equal but for the address each keeps.
    std::string first = Registers(kFirstPlace);
    std::string second = Registers(kSecondPlace);
    EXPECT_EQ(second[config::model::kRegAddress], kSecond);
    second[config::model::kRegAddress] = static_cast<char>(kFirst);
    EXPECT_EQ(first, second);
}

TEST_F(ProfileWindows, TheAddressIsWrittenOnlyWhenNotKept) {
    const std::string path = dir.PathOf("profile.rt417");
    ConfigImage image = DefaultImage();
    image.Address = 9;
    image.BaudIndex = 5;
    std::ofstream(path) << config::model::ProfileText(config::model::ProfileValuesOf(image));

    ui::tools::WriteProfileWindow window;
    Open(window, path);
    EXPECT_FALSE(Button(window, "Button1")->isEnabled()); // nothing but what is kept differs
    window.findChild<QCheckBox*>("CheckBox1")->setChecked(false);
    ASSERT_TRUE(Button(window, "Button1")->isEnabled());
    Button(window, "Button1")->click();
    EXPECT_EQ(window.StatusText(), " Konfigurace zapsána.");
    EXPECT_EQ(bus->Register(config::model::kRegAddress, kFirstPlace), 9);
    EXPECT_EQ(bus->Register(config::model::kRegBaudIndex, kFirstPlace), 4); // kept
}

TEST_F(ProfileWindows, ABadFileIsRefusedWithItsLineAndNothingIsSent) {
    const std::string path = dir.PathOf("bad.rt417");
    std::string text = config::model::ProfileText(config::model::ProfileValuesOf(DefaultImage()));
    const size_t k1 = text.find("k1 = ");
    ASSERT_NE(k1, std::string::npos);
    const int line = static_cast<int>(std::count(text.begin(), text.begin() + k1, '\n')) + 1;
    text.replace(k1, 5, "k1 = 5000 # ");
    std::ofstream(path) << text;

    const uint64_t before = bus->Counters().answered;
    for (const bool write : {true, false}) {
        std::unique_ptr<ProfileWindow> window;
        if (write) {
            window = std::make_unique<ui::tools::WriteProfileWindow>();
        } else {
            window = std::make_unique<ui::tools::CompareProfileWindow>();
        }
        Open(*window, path);
        EXPECT_TRUE(window->StatusText().startsWith(
            " Soubor nelze použít: " + QString::fromStdString(path) + ":" + QString::number(line) +
            ": "))
            << window->StatusText().toStdString();
        EXPECT_EQ(window->Row(0), QStringList({"", "", ""}));
    }
    EXPECT_EQ(bus->Counters().answered, before);
}

TEST_F(ProfileWindows, CompareShowsTheDifferencesAndWritesNothing) {
    const std::string path = dir.PathOf("same.rt417");
    std::ofstream(path) << config::model::ProfileText(
        config::model::ProfileValuesOf(DefaultImage()));
    bus->SetRegister(config::model::kRegDoutNegation, 0x0F, kFirstPlace);

    ui::tools::CompareProfileWindow window;
    Open(window, path);
    EXPECT_EQ(window.StatusText(), " Konfigurace přečtena, od souboru se liší nastavení: 1.");
    EXPECT_EQ(Button(window, "Button1"), nullptr);
    EXPECT_EQ(window.findChild<QCheckBox*>(), nullptr);

    bus->SetRegister(config::model::kRegDoutNegation, 0xFF, kFirstPlace);
    ui::tools::CompareProfileWindow again;
    Open(again, path);
    EXPECT_EQ(again.StatusText(), " Konfigurace modulu se shoduje se souborem.");
}

TEST_F(ProfileWindows, WithoutALinkNothingIsAskedAndNothingSent) {
    data.Connected = false;
    const uint64_t before = bus->Counters().answered;
    ui::tools::SaveProfileWindow save;
    Open(save, dir.PathOf("x.rt417"));
    ui::tools::WriteProfileWindow write;
    Open(write, dir.PathOf("x.rt417"));
    for (ProfileWindow* window :
         {static_cast<ProfileWindow*>(&save), static_cast<ProfileWindow*>(&write)}) {
        EXPECT_EQ(window->StatusText(), " Připojení k modulu není inicializováno.");
    }
    EXPECT_EQ(fileDialogs, 0);
    EXPECT_EQ(bus->Counters().answered, before);
}

} // namespace
