// The Windows driver libraries as the tool loads them, run under wine: their entries, the codes
// of missing devices, and transactions with a simulated module over UDP (Winsock) and over a COM
// port (Win32 serial code; wine's COM port is the simulator's pseudo-terminal). The peers come
// from tests/windows/with-simulator, which names them in RT417_TEST_UDP_PORT,
// RT417_TEST_CLOSED_UDP_PORT and RT417_TEST_COM_PORT.

#include "driver_abi/OpenCells.h"
#include "drivers/core/DriverCodes.h"
#include "protocol/ModuleCommands.h"
#include "tests/drivers/DriverLibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>

using namespace drivers;
using drivertest::DriverLibrary;

namespace {

constexpr uint32_t kVersion = 0x010002;
constexpr const char* kLoopback = "127.0.0.1";

// A number from the environment that with-simulator sets; 0 when missing.
uint32_t FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
}

// Wine's ntdll has entries of its own that Windows' lacks.
bool RunningUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

using Cells = std::array<uint32_t, RT417_BLOCK_CELLS>;

struct Exchange {
    uint32_t code = 0xEEEE;
    uint32_t status = 0xEE;
    Cells answer{};
};

Cells IdentRequest(uint8_t address) {
    Cells request{};
    request[0] = address;
    request[1] = protocol::kCmdIdentRead;
    request[2] = 0; // the first four characters
    return request;
}

Exchange Send(const DriverLibrary& driver, uint32_t handle, const Cells& request) {
    Exchange exchange;
    uint32_t result = 0xEEEE;
    exchange.code =
        driver.Send(handle, request.data(), exchange.answer.data(), &exchange.status, &result);
    EXPECT_EQ(result, exchange.code);
    return exchange;
}

std::string AnswerText(const Exchange& exchange) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += static_cast<char>(exchange.answer[i]);
    }
    return text;
}

template <typename Fn> Fn Init(const DriverLibrary& driver) {
    return driver.Entry<Fn>("Init");
}

TEST(DriverDll, EveryDriverLoadsWithItsEntriesAndTexts) {
    for (const char* name : drivertest::kDriverNames) {
        SCOPED_TRACE(name);
        const DriverLibrary driver(name);
        ASSERT_TRUE(driver.Loaded());
        EXPECT_EQ(driver.Version(), kVersion);
        const auto concurrent = driver.Entry<rt417_concurrent_fn>(drivertest::kConcurrentEntry);
        ASSERT_NE(concurrent, nullptr);
        EXPECT_EQ(concurrent(), 1u);
        // The texts come in Windows-1250 whatever the system's code page: "Modul neodpovídá"
        // and kin carry letters above 127.
        Cells text{};
        ASSERT_EQ(driver.Error(kNoAnswer, text.data()), kOk);
        std::string read;
        for (uint32_t cell : text) {
            if (cell != 0) {
                read += static_cast<char>(cell);
            }
        }
        EXPECT_GT(read.size(), 5u);
        EXPECT_EQ(driver.Error(kOk, nullptr), kNullPointer);
    }
}

TEST(DriverDll, DevicesThatAreNotThereGiveTheirCodes) {
    // Under wine no port is on a PCI or USB bus or has an I/O range, and COM 250 is not linked.
    struct Case {
        const char* driver;
        uint32_t param; // for the drivers whose Init takes one
        uint32_t code;
    };
    const Case cases[] = {
        {"LSER418", 0, kComPortZero},    {"LSER418", 250, kNoSuchDevice},
        {"LKD418", 0x3F8, kNoIsaCard},   {"LKD1418", 0, kNoPciCard},
        {"LKS1418", 0, kNoUsbConverter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.param));
        const DriverLibrary driver(c.driver);
        ASSERT_TRUE(driver.Loaded());
        uint32_t handle = 77;
        const std::string name = c.driver;
        const uint32_t code = name == "LSER418" || name == "LKD418"
                                  ? Init<rt417_init_param_fn>(driver)(&handle, c.param)
                                  : Init<rt417_init_plain_fn>(driver)(&handle);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(handle, 77u);
    }
}

TEST(DriverDll, ADeviceNamedInTheEnvironmentIsOpenedInsteadAndCheckedForASerialLine) {
    // The override reaches the Win32 open: a file that is no serial line is refused as such.
    const DriverLibrary driver("LSER418");
    ASSERT_TRUE(driver.Loaded());
    char path[] = "C:\\windows\\win.ini";
    ASSERT_EQ(::_putenv_s("RT417_LSER418_COM9", path), 0);
    uint32_t handle = 0;
    EXPECT_EQ(Init<rt417_init_param_fn>(driver)(&handle, 9), kNotSerialLine);
    ASSERT_EQ(::_putenv_s("RT417_LSER418_COM9", "C:\\no\\such\\device"), 0);
    EXPECT_EQ(Init<rt417_init_param_fn>(driver)(&handle, 9), kNoSuchDevice);
    ::_putenv_s("RT417_LSER418_COM9", "");
}

class WindowsLanDriver : public ::testing::Test {
protected:
    uint32_t Open(uint32_t port, uint32_t timeoutMs) {
        driver_abi::OpenCells cells{};
        cells[0] = reinterpret_cast<intptr_t>(kLoopback);
        cells[1] = port;
        cells[2] = timeoutMs;
        uint32_t handle = 0;
        EXPECT_EQ(Init<rt417_init_cells_fn>(driver_)(&handle, cells.data()), kOk);
        EXPECT_EQ(driver_.SetConfig(handle, 9600, 13, 2), kOk);
        return handle;
    }

    DriverLibrary driver_{"LKN1418"};
};

TEST_F(WindowsLanDriver, AnswersComeOverWinsockAndSilenceEndsInTime) {
    const uint32_t port = FromEnvironment("RT417_TEST_UDP_PORT");
    ASSERT_NE(port, 0u) << "run through tests/windows/with-simulator";
    ASSERT_TRUE(driver_.Loaded());
    uint32_t handle = Open(port, 200);

    const Exchange ident = Send(driver_, handle, IdentRequest(1));
    EXPECT_EQ(ident.code, kOk);
    EXPECT_EQ(ident.status, 0u);
    EXPECT_EQ(AnswerText(ident), "RT41");

    // No module at address 7: no answer, after the time-out and not long after it.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(driver_, handle, IdentRequest(7)).code, kNoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(190));
    EXPECT_LT(took, std::chrono::seconds(3));

    // The link still works after the silence.
    EXPECT_EQ(Send(driver_, handle, IdentRequest(1)).code, kOk);
    EXPECT_EQ(driver_.Done(&handle), kOk);
    EXPECT_EQ(handle, 0u);
}

TEST_F(WindowsLanDriver, NoOneAtThePortIsNoAnswerNotAFailedRead) {
    // The system reports "port unreachable" for such a datagram; that is silence, not a fault.
    const uint32_t port = FromEnvironment("RT417_TEST_CLOSED_UDP_PORT");
    ASSERT_NE(port, 0u) << "run through tests/windows/with-simulator";
    ASSERT_TRUE(driver_.Loaded());
    uint32_t handle = Open(port, 100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Send(driver_, handle, IdentRequest(1)).code, kNoAnswer);
    }
    EXPECT_EQ(driver_.Done(&handle), kOk);
}

TEST(WindowsSerialDriver, AComPortCarriesTheModulesAnswers) {
    const uint32_t com = FromEnvironment("RT417_TEST_COM_PORT");
    ASSERT_NE(com, 0u) << "run through tests/windows/with-simulator --com N";
    const DriverLibrary driver("LSER418");
    ASSERT_TRUE(driver.Loaded());
    const auto init = Init<rt417_init_param_fn>(driver);

    uint32_t handle = 0;
    ASSERT_EQ(init(&handle, com), kOk);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(driver.SetConfig(handle, 1234, 13, 2), kBaudNotSupported);
    ASSERT_EQ(driver.SetConfig(handle, 9600, 13, 2), kOk);

    const Exchange ident = Send(driver, handle, IdentRequest(1));
    EXPECT_EQ(ident.code, kOk);
    EXPECT_EQ(AnswerText(ident), "RT41");

    // The port is this link's alone while it is open: Windows keeps a COM port opened without
    // sharing to its one handle. Wine does not for a device file, so there the second link opens.
    uint32_t second = 0;
    const uint32_t again = init(&second, com);
    if (RunningUnderWine()) {
        EXPECT_TRUE(again == kDeviceBusy || again == kOk) << again;
        if (again == kOk) {
            EXPECT_EQ(driver.Done(&second), kOk);
        }
    } else {
        EXPECT_EQ(again, kDeviceBusy);
    }

    // A silent address: the reads' time-outs end the wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Send(driver, handle, IdentRequest(7)).code, kNoAnswer);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

    // Several in a row, each answered: nothing of one exchange is left for the next.
    for (uint8_t part = 0; part < protocol::kIdentPartCount; ++part) {
        Cells request = IdentRequest(1);
        request[2] = part;
        EXPECT_EQ(Send(driver, handle, request).code, kOk) << "part " << int(part);
    }
    EXPECT_EQ(driver.Done(&handle), kOk);

    // Closed, the port can be opened again.
    ASSERT_EQ(init(&handle, com), kOk);
    EXPECT_EQ(driver.Done(&handle), kOk);
}

} // namespace
