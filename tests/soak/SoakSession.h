#pragma once
// The connected tool under soak: the simulator on 127.0.0.1 spoiling 5 % of its answers (1 % for
// each kind of fault), the program data record with a link opened through the connection dialog,
// a seeded random source, the tally of outcomes and the watchdog. The windows' outcomes are
// judged here, so every window is held to the same rules.

#include "data/ProgramData.h"
#include "links/RecordSession.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/soak/SoakTally.h"
#include "tests/soak/Watchdog.h"

#include <QString>

#include <cstdint>
#include <random>
#include <set>
#include <string>

class SoakSession {
public:
    static constexpr uint32_t kUdpTimeoutMs = 20;

    SoakSession();
    ~SoakSession();
    SoakSession(const SoakSession&) = delete;
    SoakSession& operator=(const SoakSession&) = delete;

    // Opens the link through a fresh connection dialog, pressing "Inicializace připojení" again
    // after a failed attempt, at most attempts times. True when connected.
    bool Connect(int attempts);

    // Tallies the status an operation left in its window. The success text counts as a success
    // (true); a driver's message after failurePrefix as a failure; anything else is unexpected
    // and fails the test.
    bool Judge(const std::string& operation, const QString& status, const QString& successText,
               const QString& failurePrefix = QStringLiteral(" "));
    // Counts and reports a value shown or written that disagrees with the simulator.
    void Mismatch(const std::string& operation, const std::string& detail);

    // What a live window shows after a good read: a blank and the driver's text for success.
    static QString OkText();
    // The driver's texts that a spoilt or missing answer may give.
    static std::set<std::string> FaultTexts();

    fixtures::RunningSimulator& Module() { return module_; }
    data::TData& Data() { return data_; }
    links::RecordSession& Link() { return link_; }
    std::mt19937& Random() { return random_; }
    Watchdog& Guard() { return watchdog_; }
    const SoakTally& Tally() const { return tally_; }

private:
    fixtures::RunningSimulator module_;
    data::TData data_;
    links::RecordSession link_{data_};
    std::mt19937 random_{4170};
    SoakTally tally_;
    Watchdog watchdog_;
    std::set<QString> driverTexts_;
};
