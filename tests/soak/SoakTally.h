#pragma once
// What a soak run saw: successes per operation, failures per operation and text, values that
// disagreed with the simulator, and statuses that were neither success nor a driver text.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>

class SoakTally {
public:
    void Success(const std::string& operation) { ++operations_[operation].successes; }
    void Failure(const std::string& operation, const std::string& text) {
        ++operations_[operation].failures;
        ++failureTexts_[text];
    }
    void Mismatch(const std::string& operation) { ++operations_[operation].mismatches; }
    void Unexpected(const std::string& operation) { ++operations_[operation].unexpected; }

    int Successes(const std::string& operation) const;
    int TotalFailures() const { return Total(&Counts::failures); }
    int TotalMismatches() const { return Total(&Counts::mismatches); }
    int TotalUnexpected() const { return Total(&Counts::unexpected); }
    const std::map<std::string, int>& FailureTexts() const { return failureTexts_; }

    void Print(std::ostream& out) const;

private:
    struct Counts {
        int successes = 0;
        int failures = 0;
        int mismatches = 0;
        int unexpected = 0;
    };
    int Total(int Counts::*field) const;

    std::map<std::string, Counts> operations_;
    std::map<std::string, int> failureTexts_;
};
