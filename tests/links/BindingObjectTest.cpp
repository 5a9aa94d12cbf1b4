#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"

#include "tests/fixtures/FakeModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

uint8_t ReadRegister(links::LinkBinding& binding, uint32_t handle, uint8_t reg) {
    uint8_t d0 = 0, d1 = reg, d2 = reg, d3 = 0, d4 = 0, result = 0;
    links::TransferBlock answer{};
    links::ModuleTransaction(binding, handle, 1, protocol::kCmdRegisterRead, 0, d0, d1, d2, d3, d4,
                             result, answer);
    EXPECT_EQ(result, 0);
    return d3;
}

// Two links of different kinds in one process: each binding hands its handle to its own driver
// only, also from two threads at once.
TEST(LinkBindingObject, TwoKindsSideBySide) {
    fixtures::ScriptedDriver pci(data::kLinkPci);
    fixtures::ScriptedDriver lan(data::kLinkLan);
    fixtures::FakeModule pciModule(pci);
    fixtures::FakeModule lanModule(lan);
    pciModule.registers[5] = 0x22;
    lanModule.registers[5] = 0x44;
    pci.SetInit(0, 7);
    lan.SetInit(0, 9);

    links::LinkBinding pciBinding;
    links::LinkBinding lanBinding;
    for (links::LinkBinding* binding : {&pciBinding, &lanBinding}) {
        binding->SetLibraryDirectory(fixtures::ScriptedDriver::Folder());
    }
    uint32_t pciHandle = 0;
    uint32_t lanHandle = 0;
    ASSERT_EQ(pciBinding.Init(data::kLinkPci, &pciHandle, driver_abi::OpenCells{}), 0u);
    ASSERT_EQ(lanBinding.Init(data::kLinkLan, &lanHandle, driver_abi::OpenCells{}), 0u);
    EXPECT_EQ(pciBinding.BoundKind(), std::optional<uint8_t>(data::kLinkPci));
    EXPECT_EQ(lanBinding.BoundKind(), std::optional<uint8_t>(data::kLinkLan));
    EXPECT_FALSE(links::DefaultLinkBinding().BoundKind());

    constexpr int kRounds = 50;
    std::thread pciThread([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(ReadRegister(pciBinding, pciHandle, 5), 0x22);
        }
    });
    for (int i = 0; i < kRounds; ++i) {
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
    links::TransferBlock answer{};
    links::ModuleTransaction(pciBinding, 7, 1, protocol::kCmdRegisterRead, 0, d0, d1, d2, d3, d4,
                             result, answer);
    EXPECT_EQ(result, links::kResultNotBound);
    EXPECT_EQ(pciBinding.MessageText(114), "chybná knihovna LKN1418.DLL");
    EXPECT_EQ(lanBinding.Done(&lanHandle), 0u);
}

// Counts the Sends inside the driver at one time. Each Send waits, up to its patience, for a
// second one to come in beside it: a library called one at a time never sees one, however long
// the first waits; a concurrent one sees it as soon as the other thread calls.
class OverlapProbe {
public:
    explicit OverlapProbe(std::chrono::milliseconds patience) : patience_(patience) {}

    uint32_t Send(uint32_t* answer, uint32_t* status, uint32_t* result) {
        std::unique_lock<std::mutex> lock(mutex_);
        most_ = std::max(most_, ++inside_);
        company_.notify_all();
        company_.wait_for(lock, patience_, [this] { return most_ >= 2; });
        --inside_;
        std::fill(answer, answer + 4, 0u);
        *status = 0;
        *result = 0;
        return 0;
    }

    int Most() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return most_;
    }

private:
    std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable company_;
    int inside_ = 0;
    int most_ = 0;
};

// Two threads send at once, each to its own link. A library without the Concurrent entry is
// called one at a time even through two bindings; one that declares it is reached by both
// bindings at once; through one binding its calls still come one at a time.
TEST(LinkBindingObject, CallsOverlapOnlyForConcurrentLibrariesAndSeparateBindings) {
    using std::chrono::milliseconds;
    const struct {
        const char* variant;
        bool twoBindings;
        int most;
    } cases[] = {
        {"scripted", true, 1},
        {"concurrent", true, 2},
        {"concurrent", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.variant) + (c.twoBindings ? ", two bindings" : ", one binding"));
        fixtures::ScriptedDriver driver(data::kLinkLan, c.variant);
        // Overlap must come at once where it may; where it must not, a short wait shows none.
        OverlapProbe probe(c.most == 2 ? milliseconds(10000) : milliseconds(200));
        driver.OnSend([&probe](const uint32_t*, uint32_t* answer, uint32_t* status,
                               uint32_t* result) { return probe.Send(answer, status, result); });

        links::LinkBinding first;
        links::LinkBinding second;
        links::LinkBinding* bindings[2] = {&first, c.twoBindings ? &second : &first};
        uint32_t handles[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            bindings[i]->SetLibraryDirectory(fixtures::ScriptedDriver::Folder(c.variant));
            driver.SetInit(0, static_cast<uint32_t>(i + 1));
            if (i == 0 || c.twoBindings) {
                ASSERT_EQ(bindings[i]->Init(data::kLinkLan, &handles[i], driver_abi::OpenCells{}),
                          0u);
            } else {
                handles[i] = handles[0];
            }
        }
        EXPECT_EQ(first.BoundConcurrent(), std::string(c.variant) == "concurrent");

        constexpr int kRounds = 2;
        auto sendAll = [&](int i) {
            for (int round = 0; round < kRounds; ++round) {
                EXPECT_EQ(ReadRegister(*bindings[i], handles[i], 5), 0);
            }
        };
        std::thread other(sendAll, 1);
        sendAll(0);
        other.join();
        EXPECT_EQ(probe.Most(), c.most);
        EXPECT_EQ(driver.Calls("Send").size(), size_t{2 * kRounds});

        for (int i = 0; i < 2; ++i) {
            if (i == 0 || c.twoBindings) {
                EXPECT_EQ(bindings[i]->Done(&handles[i]), 0u);
            }
        }
    }
}

// A link that will not open is retried on the same binding (the bridge does so for as long as it
// runs): every attempt rebinds the library, yet the binding holds each library file once.
TEST(LinkBindingObject, FailedInitsKeepOneReferencePerLibraryFile) {
    fixtures::ScriptedDriver lan(data::kLinkLan);
    lan.SetInit(11, 0);
    links::LinkBinding binding;
    binding.SetLibraryDirectory(fixtures::ScriptedDriver::Folder());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        uint32_t handle = 0;
        ASSERT_EQ(binding.Init(data::kLinkLan, &handle, driver_abi::OpenCells{}), 11u);
        // Rebinding to another kind and back keeps one reference per file too.
        if (attempt % 100 == 0) {
            ASSERT_EQ(binding.Init(data::kLinkPci, &handle, driver_abi::OpenCells{}), 0u);
        }
    }
    EXPECT_EQ(lan.Calls("Init").size(), 1000u);
    EXPECT_LE(binding.KeptLoadedCount(), 2u);
}

// A library that calls back into the binding from inside a call, on the same thread, is refused
// with 10 and never entered twice, through the same binding or through another of its kind;
// nothing hangs. Other threads still wait their turn as before.
TEST(LinkBindingObject, CallFromInsideACallIsRefused) {
    fixtures::ScriptedDriver driver(data::kLinkLan);
    links::LinkBinding binding;
    links::LinkBinding sameKind;
    for (links::LinkBinding* each : {&binding, &sameKind}) {
        each->SetLibraryDirectory(fixtures::ScriptedDriver::Folder());
    }
    uint32_t handle = 0;
    uint32_t otherHandle = 0;
    ASSERT_EQ(binding.Init(data::kLinkLan, &handle, driver_abi::OpenCells{}), 0u);
    ASSERT_EQ(sameKind.Init(data::kLinkLan, &otherHandle, driver_abi::OpenCells{}), 0u);

    for (links::LinkBinding* inner : {&binding, &sameKind}) {
        SCOPED_TRACE(inner == &binding ? "same binding" : "another binding of the kind");
        std::vector<uint32_t> innerCodes;
        driver.OnSend([&](const uint32_t*, uint32_t* answer, uint32_t* status, uint32_t* result) {
            links::TransferBlock request{}, innerAnswer{};
            uint32_t innerStatus = 0, innerResult = 0;
            innerCodes.push_back(
                inner->Send(handle, request, innerAnswer, &innerStatus, &innerResult));
            data::TextBuffer text{};
            innerCodes.push_back(inner->ErrorText(0, text));
            innerCodes.push_back(inner->SetConfig(handle, 9600, 13, 2));
            uint32_t doneHandle = handle;
            innerCodes.push_back(inner->Done(&doneHandle));
            std::fill(answer, answer + 4, 0u);
            *status = 0;
            *result = 0;
            return 0u;
        });
        const size_t sendsBefore = driver.Calls("Send").size();
        EXPECT_EQ(ReadRegister(binding, handle, 5), 0);
        EXPECT_EQ(innerCodes, std::vector<uint32_t>(4, 10u));
        EXPECT_EQ(driver.Calls("Send").size(), sendsBefore + 1);
        EXPECT_TRUE(driver.Calls("Done").empty());
    }
    driver.OnSend({});
    EXPECT_EQ(binding.BoundKind(), std::optional<uint8_t>(data::kLinkLan));
    EXPECT_EQ(binding.Done(&handle), 0u);
    EXPECT_EQ(sameKind.Done(&otherHandle), 0u);
}

} // namespace
