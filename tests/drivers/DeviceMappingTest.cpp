#include "drivers/core/DeviceMapping.h"
#include "drivers/core/DriverCodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace drivers;
namespace fs = std::filesystem;

namespace {

// A fake /dev and sysfs: serial ports of the mainboard, of a PCI card, and USB converters.
class DeviceMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/rt417-devices-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        root_ = folder;
        dev_ = (root_ / "dev").string();
        sys_ = (root_ / "sys").string();
        fs::create_directories(dev_);
        Port("ttyS0", "0x3f8", "platform");
        Port("ttyS1", "0x2F8", "platform");
        Port("ttyS10", "0x300", "pci"); // sorts before ttyS4 by name, not by number
        Port("ttyS4", "0xe000", "pci");
        fs::create_directories(fs::path(sys_) / "class/tty/tty0");
        fs::create_directories(fs::path(sys_) / "class/tty/ttyS2x");
    }
    void TearDown() override { fs::remove_all(root_); }

    void Port(const std::string& name, const std::string& port, const std::string& bus) {
        const fs::path folder = fs::path(sys_) / "class/tty" / name;
        fs::create_directories(folder / "device");
        std::ofstream(folder / "port") << port << "\n";
        fs::create_symlink("../../../../../bus/" + bus, folder / "device/subsystem");
        Node(name);
    }
    void Node(const std::string& name) { std::ofstream(fs::path(dev_) / name); }
    std::string Dev(const std::string& name) const { return (fs::path(dev_) / name).string(); }

    fs::path root_;
    std::string dev_;
    std::string sys_;
};

void ExpectChoice(const DeviceChoice& choice, uint32_t code, const std::string& path) {
    EXPECT_EQ(choice.code, code);
    EXPECT_EQ(choice.path, path);
}

TEST_F(DeviceMappingTest, ComPortNumbers) {
    ExpectChoice(ComPortDevice(1, dev_), kOk, Dev("ttyS0"));
    ExpectChoice(ComPortDevice(12, dev_), kOk, Dev("ttyS11"));
    ExpectChoice(ComPortDevice(0, dev_), kComPortZero, "");
}

TEST_F(DeviceMappingTest, IsaCardByItsPortAddress) {
    ExpectChoice(IsaCardDevice(0x2F8, dev_, sys_), kOk, Dev("ttyS1"));
    ExpectChoice(IsaCardDevice(0x300, dev_, sys_), kOk, Dev("ttyS10"));
    ExpectChoice(IsaCardDevice(0x3E8, dev_, sys_), kNoIsaCard, "");
    ExpectChoice(IsaCardDevice(0x2F8, dev_, sys_ + "/missing"), kNoIsaCard, "");
}

TEST_F(DeviceMappingTest, FirstPortOnThePciBusByNumber) {
    ExpectChoice(PciCardDevice(dev_, sys_), kOk, Dev("ttyS4"));
    fs::remove_all(fs::path(sys_) / "class/tty/ttyS4");
    ExpectChoice(PciCardDevice(dev_, sys_), kOk, Dev("ttyS10"));
    fs::remove_all(fs::path(sys_) / "class/tty/ttyS10");
    ExpectChoice(PciCardDevice(dev_, sys_), kNoPciCard, "");
}

TEST_F(DeviceMappingTest, FirstUsbConverter) {
    ExpectChoice(UsbConverterDevice(dev_), kNoUsbConverter, "");
    Node("ttyACM0");
    ExpectChoice(UsbConverterDevice(dev_), kOk, Dev("ttyACM0"));
    Node("ttyUSB10");
    Node("ttyUSB3");
    Node("ttyUSBx");
    ExpectChoice(UsbConverterDevice(dev_), kOk, Dev("ttyUSB3"));
}

TEST(DeviceOverride, NamedDeviceWinsWhenSet) {
    const DeviceChoice mapped{kNoUsbConverter, ""};
    const char* variable = "RT417_TEST_DEVICE_OVERRIDE";
    ::unsetenv(variable);
    ExpectChoice(DeviceOrOverride(variable, mapped), kNoUsbConverter, "");
    ::setenv(variable, "", 1);
    ExpectChoice(DeviceOrOverride(variable, mapped), kNoUsbConverter, "");
    ::setenv(variable, "/dev/serial/by-id/converter", 1);
    ExpectChoice(DeviceOrOverride(variable, mapped), kOk, "/dev/serial/by-id/converter");
    ::unsetenv(variable);
}

} // namespace
