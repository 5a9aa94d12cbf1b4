#pragma once
// A link opened through the binding with a real driver library to a RunningSimulator: LKN1418
// over UDP, or LSER418 over the simulator's pseudo-terminal (named to the driver by its device
// override). One open link per process at a time, as the binding holds one library.

#include "data/ProgramData.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/RecordSession.h"
#include "tests/fixtures/RunningSimulator.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace testsupport {

struct Transaction {
    uint8_t result = 0xEE;
    std::array<uint8_t, 5> d{};
};

class DriverLink {
public:
    // udpTimeoutMs is used by LKN1418 only.
    DriverLink(uint8_t kind, fixtures::RunningSimulator& module, uint32_t udpTimeoutMs = 100)
        : kind_(kind) {
        links::LinkSetLibraryDirectory(RT417_BIN_DIR);
        driver_abi::OpenCells params{};
        if (kind == data::kLinkLan) {
            params[0] = reinterpret_cast<intptr_t>(kLoopback);
            params[1] = module.Port();
            params[2] = udpTimeoutMs;
        } else {
            ::setenv("RT417_LSER418_COM1", module.PtyPath().c_str(), 1);
            params[0] = 1;
        }
        params_ = params;
        initResult_ = links::LinkInit(kind, &handle_, params);
        if (initResult_ == 0) {
            initResult_ = links::LinkSetConfig(kind, handle_, 9600, 13, 2);
        }
    }
    ~DriverLink() {
        if (handle_ != 0 && owned_) {
            links::LinkDone(kind_, &handle_);
        }
        ::unsetenv("RT417_LSER418_COM1");
    }
    DriverLink(const DriverLink&) = delete;
    DriverLink& operator=(const DriverLink&) = delete;

    // The same link opened again as the tool's link, at 9600 Bd with the module at address, as a
    // successful connection leaves it; the tool's link owns it from then on and Send goes over it.
    // False when it did not open.
    bool Connect(links::RecordSession& toolLink, uint8_t address = 1) {
        if (owned_ && handle_ != 0) {
            links::LinkDone(kind_, &handle_);
        }
        owned_ = false;
        links::ConnectRequest request;
        request.kind = kind_;
        request.address = address;
        request.baudRate = 9600;
        request.timing = 13;
        request.params = params_;
        if (kind_ == data::kLinkLan) {
            request.ipAddress = kLoopback;
        }
        const bool opened = toolLink.Open(request).Ok();
        handle_ = toolLink.Link().Handle();
        return opened;
    }

    uint32_t InitResult() const { return initResult_; }
    uint8_t Kind() const { return kind_; }
    uint32_t Handle() const { return handle_; }

    Transaction Send(uint8_t command, uint8_t index, std::array<uint8_t, 5> d = {},
                     uint8_t address = 1) {
        Transaction t;
        t.d = d;
        links::TransferBlock answer{};
        links::ModuleTransaction(kind_, handle_, address, command, index, t.d[0], t.d[1], t.d[2],
                                 t.d[3], t.d[4], t.result, answer);
        return t;
    }

private:
    static constexpr char kLoopback[] = "127.0.0.1";
    uint8_t kind_;
    uint32_t handle_ = 0;
    uint32_t initResult_ = 0;
    driver_abi::OpenCells params_{};
    bool owned_ = true;
};

// A test run once per link, each with a fresh simulator that also serves a pseudo-terminal.
class LinkedModuleTest : public ::testing::TestWithParam<uint8_t> {
protected:
    explicit LinkedModuleTest(uint32_t udpTimeoutMs = 100)
        : module_(WithPty()), link_(GetParam(), module_, udpTimeoutMs) {}
    void SetUp() override {
        ASSERT_TRUE(module_.Ok()) << module_.Error();
        ASSERT_EQ(link_.InitResult(), 0u) << links::MessageText(link_.Kind(), link_.InitResult());
    }

    static fixtures::RunningSimulator::Options WithPty() {
        fixtures::RunningSimulator::Options options;
        options.pty = true;
        return options;
    }

    fixtures::RunningSimulator module_;
    DriverLink link_;
};

inline std::string LinkName(const ::testing::TestParamInfo<uint8_t>& info) {
    return info.param == data::kLinkLan ? "UdpLKN1418" : "PtyLSER418";
}

} // namespace testsupport
