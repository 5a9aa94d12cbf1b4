// The whole tool against a simulator that spoils 5 % of its answers: the connection dialog
// opens the link (again every few rounds), the settings dialogs read and write random values,
// the live-value windows poll a world pinned to new random states. Every completed write must be
// in the module, every completed read and good poll must show the module's state at that moment,
// every failure must show a driver's text, and no operation may hang.

#include "tests/soak/LiveCycles.h"
#include "tests/soak/SettingsCycles.h"
#include "tests/soak/SoakSession.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <iostream>
#include <set>
#include <string>

namespace {

constexpr int kRounds = 40;
constexpr int kRoundsPerConnection = 10;
constexpr int kConnectAttempts = 8;
// Presses of "Zapsat" or "Přečíst" per cycle; a complete write of the frequency dialog is 52
// transactions, of which all go through in only about 7 % of the attempts.
constexpr int kSettingsAttempts = 5;
constexpr int kPolls = 6;

void PrintReport(SoakSession& session) {
    std::cout << "soak: " << kRounds << " rounds\n";
    session.Tally().Print(std::cout);
    const sim::SimulatorCounters counters = session.Module()->Counters();
    std::cout << "requests answered by the simulator: " << counters.answered << "\nfaults:";
    uint64_t injected = 0;
    for (size_t fault = 1; fault < counters.faults.size(); ++fault) {
        std::cout << ' ' << sim::FaultName(static_cast<sim::Fault>(fault)) << ' '
                  << counters.faults[fault];
        injected += counters.faults[fault];
    }
    std::cout << "\nfaults injected " << injected << ", failures shown "
              << session.Tally().TotalFailures();
    std::cout << "\nlongest operations (ms):";
    for (const auto& [operation, took] : session.Guard().Longest()) {
        std::cout << "\n  " << operation << ' '
                  << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    }
    std::cout << std::endl;
}

TEST(ConnectedToolSoak, CompletedWritesReachTheModuleAndEveryFailureShowsADriverText) {
    SoakSession session;
    ASSERT_TRUE(session.Module().Ok()) << session.Module().Error();

    for (int round = 0; round < kRounds; ++round) {
        if (round % kRoundsPerConnection == 0) {
            ASSERT_TRUE(session.Connect(kConnectAttempts)) << "round " << round;
        }
        for (const SettingsDialogUnderSoak& dialog : SettingsDialogsUnderSoak()) {
            SoakRead(session, dialog, kSettingsAttempts);
            SoakWrite(session, dialog, kSettingsAttempts);
        }
        SoakFrequencyWindow(session, kPolls);
        SoakInputsWindow(session, kPolls);
        SoakStatusRegisterWindow(session, kPolls);
        SoakOutputsWindow(session, kPolls);
    }
    PrintReport(session);

    const SoakTally& tally = session.Tally();
    EXPECT_EQ(tally.TotalMismatches(), 0);
    EXPECT_EQ(tally.TotalUnexpected(), 0);
    // Spoilt or missing answers give these texts and no others.
    const std::set<std::string> faultTexts = SoakSession::FaultTexts();
    for (const auto& [text, count] : tally.FailureTexts()) {
        EXPECT_EQ(faultTexts.count(text), 1u) << '"' << text << "\" x" << count;
    }
    // The faults were really there, and every operation also completed.
    EXPECT_GT(tally.TotalFailures(), 0);
    for (const SettingsDialogUnderSoak& dialog : SettingsDialogsUnderSoak()) {
        EXPECT_GT(tally.Successes(WriteOperation(dialog)), 0) << dialog.name;
        EXPECT_GT(tally.Successes(ReadOperation(dialog)), 0) << dialog.name;
    }
    const sim::SimulatorCounters counters = session.Module()->Counters();
    uint64_t neverAcceptable = 0;
    for (size_t fault = 1; fault < counters.faults.size(); ++fault) {
        EXPECT_GT(counters.faults[fault], 0u) << sim::FaultName(static_cast<sim::Fault>(fault));
        if (static_cast<sim::Fault>(fault) != sim::Fault::Late) {
            neverAcceptable += counters.faults[fault];
        }
    }
    // A missing, damaged, out-of-step or foreign answer must fail its transaction, and the
    // window shows that one failure. (A late answer may still be taken when the reader wakes
    // after it has come, and a slow machine adds time-outs of its own: hence no equality.)
    EXPECT_GE(static_cast<uint64_t>(tally.TotalFailures()), neverAcceptable);
}

} // namespace
