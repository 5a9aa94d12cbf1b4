// Two LAN buses through one LKN1418, each with its own binding on its own thread, as the bridge
// runs them: a module that never answers holds up only its own bus.

#include "drivers/core/DriverCodes.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "tests/fixtures/RunningSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

class LanBus {
public:
    LanBus(fixtures::RunningSimulator& module, uint32_t udpTimeoutMs) {
        binding_.SetLibraryDirectory(RT417_BIN_DIR);
        driver_abi::OpenCells params{};
        params[0] = reinterpret_cast<intptr_t>(kLoopback);
        params[1] = module.Port();
        params[2] = udpTimeoutMs;
        openResult_ = binding_.Init(data::kLinkLan, &handle_, params);
        if (openResult_ == 0) {
            openResult_ = binding_.SetConfig(handle_, 9600, 13, 2);
        }
    }
    ~LanBus() {
        if (handle_ != 0) {
            binding_.Done(&handle_);
        }
    }
    LanBus(const LanBus&) = delete;
    LanBus& operator=(const LanBus&) = delete;

    uint32_t OpenResult() const { return openResult_; }
    links::LinkBinding& Binding() { return binding_; }

    // Reads register 10 of module 1; the transaction's result.
    uint8_t ReadRegister() {
        uint8_t d0 = 0, d1 = 10, d2 = 10, d3 = 0, d4 = 0, result = 0xEE;
        links::TransferBlock answer{};
        links::ModuleTransaction(binding_, handle_, 1, protocol::kCmdRegisterRead, 0, d0, d1, d2,
                                 d3, d4, result, answer);
        return result;
    }

private:
    static constexpr char kLoopback[] = "127.0.0.1";
    links::LinkBinding binding_;
    uint32_t handle_ = 0;
    uint32_t openResult_ = 0;
};

// Waits until the simulator has dropped a request: the sender is then inside its Send.
bool WaitForDrop(fixtures::RunningSimulator& module) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (module->Counters().faults[static_cast<int>(sim::Fault::Drop)] > 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(SharedLanDriver, SilentModuleOnOneBusDoesNotHoldUpAnother) {
    fixtures::RunningSimulator::Options silentOptions;
    silentOptions.faults.drop.everyNth = 1;
    fixtures::RunningSimulator silentModule(silentOptions);
    fixtures::RunningSimulator answeringModule;
    ASSERT_TRUE(silentModule.Ok()) << silentModule.Error();
    ASSERT_TRUE(answeringModule.Ok()) << answeringModule.Error();

    // The silent bus's one Send waits far longer than the other bus's exchanges can take.
    LanBus silentBus(silentModule, 5000);
    LanBus answeringBus(answeringModule, 1000);
    ASSERT_EQ(silentBus.OpenResult(), 0u);
    ASSERT_EQ(answeringBus.OpenResult(), 0u);
    EXPECT_TRUE(silentBus.Binding().BoundConcurrent());

    std::atomic<bool> silentReturned{false};
    uint8_t silentResult = 0;
    std::thread silentWorker([&] {
        silentResult = silentBus.ReadRegister();
        silentReturned = true;
    });
    ASSERT_TRUE(WaitForDrop(silentModule));

    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) {
        EXPECT_EQ(answeringBus.ReadRegister(), 0) << i;
    }
    EXPECT_FALSE(silentReturned) << "the answering bus waited for the silent one";

    silentWorker.join();
    EXPECT_EQ(silentResult, drivers::kNoAnswer);
    EXPECT_EQ(answeringModule->Counters().answered, uint64_t{kRounds});
}

} // namespace
