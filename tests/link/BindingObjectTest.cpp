/*
 * Opens two links of different kinds, each through its own binding and scripted driver, and checks
 * that register values and handles do not mix. Both links are opened first, then read fifty times
 * each, one from a second thread and one from the test's own, and closed one after the other.
 * After the first is closed, one more transaction checks that its binding refuses to send.
 */
#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"

#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Passes reg as both d1 and d2 and takes the value from d3, which the transaction fills in. A
// non-zero result marks the test as failed but does not stop it, so d3 is still returned.
uint8_t ReadRegister(LinkBinding& binding, uint32_t handle, uint8_t reg) {
    uint8_t d0 = 0, d1 = reg, d2 = reg, d3 = 0, d4 = 0, result = 0;
    TTransferBlock answer{};
    ModuleTransaction(binding, handle, 1, kCmdRegisterRead, 0, d0, d1, d2, d3, d4, result, answer);
    EXPECT_EQ(result, 0);
    return d3;
}

// Two links of different kinds in one process: each binding hands its handle to its own driver
// only, also from two threads at once.
TEST(LinkBindingObject, TwoKindsSideBySide) {
    ScriptedDriver pci(kLinkPci);
    ScriptedDriver lan(kLinkLan);
    FakeModule pciModule(pci);
    FakeModule lanModule(lan);
    // The same register holds a different value in each module, so an answer from the wrong one
    // would show.
    pciModule.registers[5] = 0x22;
    lanModule.registers[5] = 0x44;
    pci.SetInit(0, 7);
    lan.SetInit(0, 9);

    LinkBinding pciBinding;
    LinkBinding lanBinding;
    for (LinkBinding* binding : {&pciBinding, &lanBinding}) {
        binding->SetLibraryDirectory(ScriptedDriver::Folder());
    }
    uint32_t pciHandle = 0;
    uint32_t lanHandle = 0;
    ASSERT_EQ(pciBinding.Init(kLinkPci, &pciHandle, TOpenParams{}), 0u);
    ASSERT_EQ(lanBinding.Init(kLinkLan, &lanHandle, TOpenParams{}), 0u);
    EXPECT_EQ(pciBinding.BoundKind(), std::optional<uint8_t>(kLinkPci));
    EXPECT_EQ(lanBinding.BoundKind(), std::optional<uint8_t>(kLinkLan));
    EXPECT_FALSE(DefaultLinkBinding().BoundKind());

    constexpr int kRounds = 50;
    std::thread pciThread([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(ReadRegister(pciBinding, pciHandle, 5), 0x22);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        // Only non-fatal checks stand between the thread's start and its join: an early return
        // would destroy a joinable thread and terminate the process.
        EXPECT_EQ(ReadRegister(lanBinding, lanHandle, 5), 0x44);
    }
    pciThread.join();
    EXPECT_EQ(pciModule.requests.size(), size_t{kRounds});
    EXPECT_EQ(lanModule.requests.size(), size_t{kRounds});
    for (const FixtureCall& call : pci.Calls("Send")) {
        EXPECT_EQ(call.handle, 7u);
    }
    for (const FixtureCall& call : lan.Calls("Send")) {
        EXPECT_EQ(call.handle, 9u);
    }

    EXPECT_EQ(pciBinding.Done(&pciHandle), 0u);
    EXPECT_FALSE(pciBinding.BoundKind());
    uint8_t d0 = 0, d1 = 5, d2 = 5, d3 = 0, d4 = 0, result = 0;
    TTransferBlock answer{};
    ModuleTransaction(pciBinding, 7, 1, kCmdRegisterRead, 0, d0, d1, d2, d3, d4, result, answer);
    EXPECT_EQ(result, kResultNotBound);
    EXPECT_EQ(pciBinding.MessageText(114), "chybná knihovna LKN1418.DLL");
    EXPECT_EQ(lanBinding.Done(&lanHandle), 0u);
}

} // namespace
