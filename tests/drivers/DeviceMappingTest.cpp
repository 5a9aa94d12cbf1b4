#include "drivers/core/DeviceMapping.h"
#include "drivers/core/DriverCodes.h"
#include "drivers/core/UsbSerialLatency.h"

#include "FakeDevTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace drivers;
using namespace drivertest;
namespace fs = std::filesystem;

namespace {

// A fake /dev and sysfs: serial ports of the mainboard, of a PCI card, and USB converters.
class DeviceMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port("ttyS0", "0x3f8", "platform");
        Port("ttyS1", "0x2F8", "platform");
        Port("ttyS10", "0x300", "pci"); // sorts before ttyS4 by name, not by number
        Port("ttyS4", "0xe000", "pci");
        fs::create_directories(fs::path(sys_) / "class/tty/tty0");
        fs::create_directories(fs::path(sys_) / "class/tty/ttyS2x");
    }

    void Port(const std::string& name, const std::string& port, const std::string& bus) {
        const fs::path folder = fs::path(sys_) / "class/tty" / name;
        fs::create_directories(folder / "device");
        std::ofstream(folder / "port") << port << "\n";
        fs::create_symlink("../../../../../bus/" + bus, folder / "device/subsystem");
        Node(name);
    }
    void Node(const std::string& name) { tree_.Node(name); }
    std::string Dev(const std::string& name) const { return tree_.Dev(name); }

    FakeDevTree tree_;
    const std::string dev_ = tree_.Dev();
    const std::string sys_ = tree_.Sys();
};

void ExpectChoice(const DeviceChoice& choice, uint32_t code, const std::string& path) {
    EXPECT_EQ(choice.code, code);
    EXPECT_EQ(choice.path, path);
}

std::string FileText(const fs::path& path) {
    std::ostringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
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

// The stable name wins over the numbered nodes, follows the converter to its new number after
// it was plugged in again, and is passed over while its node is gone.
TEST_F(DeviceMappingTest, UsbConverterByItsStableName) {
    Node("ttyUSB0");
    Node("ttyUSB1");
    Node("ttyACM0");
    const std::string converter = tree_.StableName("usb-RT417_KS-1418_0042-if00-port0", "ttyUSB1");
    const std::string modem = tree_.StableName("usb-Acme_Modem_7-if00", "ttyACM0");
    tree_.StableName("usb-Aaa_Gone-if00-port0", "ttyUSB7");    // node missing: skipped
    tree_.StableName("pci-serial-card", "ttyS4");              // not a USB converter: skipped
    std::ofstream(fs::path(dev_) / "serial/by-id/usb-0plain"); // not a link: skipped

    ExpectChoice(UsbConverterDevice(dev_), kOk, modem); // the first by name, not by number
    tree_.Remove("ttyACM0");
    ExpectChoice(UsbConverterDevice(dev_), kOk, converter);

    // Unplugged: its node goes, the link dangles, the numbered nodes are the fallback.
    tree_.Remove("ttyUSB1");
    ExpectChoice(UsbConverterDevice(dev_), kOk, Dev("ttyUSB0"));
    tree_.Remove("ttyUSB0");
    ExpectChoice(UsbConverterDevice(dev_), kNoUsbConverter, "");

    // Plugged in again as ttyUSB2: the same stable name, now leading to the new node.
    Node("ttyUSB2");
    tree_.StableName("usb-RT417_KS-1418_0042-if00-port0", "ttyUSB2");
    ExpectChoice(UsbConverterDevice(dev_), kOk, converter);
    EXPECT_EQ(fs::canonical(converter), fs::canonical(Dev("ttyUSB2")));
}

TEST_F(DeviceMappingTest, UsbSerialLatencyTimerLoweredWhereThereIsOne) {
    using std::chrono::milliseconds;
    Node("ttyUSB0");
    Node("ttyUSB1");
    Node("ttyACM0");
    const std::string converter = tree_.StableName("usb-FTDI_FT232R-if00-port0", "ttyUSB0");
    const fs::path devices = fs::path(sys_) / "bus/usb-serial/devices";
    fs::create_directories(devices / "ttyUSB0");
    std::ofstream(devices / "ttyUSB0/latency_timer") << "16\n";

    // Through the stable name to its node; the timer then holds 1 ms.
    EXPECT_EQ(LowerUsbSerialLatency(converter, sys_), milliseconds(1));
    EXPECT_EQ(FileText(devices / "ttyUSB0/latency_timer"), "1");

    // A timer that cannot be set (it refuses every write) and cannot be read back either: the
    // converter's factory 16 ms, so the waits keep the margin it needs.
    fs::create_directories(devices / "ttyUSB1");
    fs::create_symlink("/dev/full", devices / "ttyUSB1/latency_timer");
    EXPECT_EQ(LowerUsbSerialLatency(Dev("ttyUSB1"), sys_), kDefaultUsbLatency);
    EXPECT_EQ(kDefaultUsbLatency, milliseconds(16));

    // No timer (cdc-acm), no device, no sysfs: nothing is written or created.
    EXPECT_EQ(LowerUsbSerialLatency(Dev("ttyACM0"), sys_), std::nullopt);
    EXPECT_FALSE(fs::exists(devices / "ttyACM0"));
    EXPECT_EQ(LowerUsbSerialLatency(Dev("ttyUSB9"), sys_), std::nullopt);
    EXPECT_EQ(LowerUsbSerialLatency(Dev("ttyUSB0"), sys_ + "/missing"), std::nullopt);
    EXPECT_FALSE(fs::exists(sys_ + "/missing"));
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
