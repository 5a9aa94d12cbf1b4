/*
 * Parses fault rates and decides for each request which fault its answer gets. Next advances the
 * request count, puts each kind's rate to Falls and returns the first kind that fell. The count
 * and the random generator are shared by the five kinds, and SetOptions resets both, so the same
 * options and the same number of calls give the same faults again.
 */
#include "sim/FaultInjector.h"

#include <cerrno>
#include <cstdlib>

namespace sim {

const char* FaultName(Fault fault) {
    switch (fault) {
    case Fault::None:
        return "none";
    case Fault::Drop:
        return "drop";
    case Fault::Late:
        return "late";
    case Fault::BadCrc:
        return "bad-crc";
    case Fault::WrongSequence:
        return "wrong-seq";
    case Fault::WrongAddress:
        return "wrong-addr";
    }
    return "?";
}

std::optional<FaultRate> ParseFaultRate(const std::string& text) {
    static const std::string kEvery = "every:";
    FaultRate rate;
    char* end = nullptr;
    // The conversions below set errno on overflow but do not clear it, so an old value would
    // reject good text.
    errno = 0;
    if (text.compare(0, kEvery.size(), kEvery) == 0) {
        const std::string digits = text.substr(kEvery.size());
        // strtoul itself would take leading blanks and a sign, so only plain digits get that far.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const unsigned long n = std::strtoul(digits.c_str(), &end, 10);
        if (errno != 0 || n == 0 || n > UINT32_MAX) {
            return std::nullopt;
        }
        rate.everyNth = static_cast<uint32_t>(n);
        return rate;
    }
    // This keeps out signs, exponents, "inf" and "nan", which strtod would accept.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    const double p = std::strtod(text.c_str(), &end);
    // The end check catches what the character test lets through: "0.1.2" stops at the second
    // point, and "." converts nothing.
    if (errno != 0 || *end != '\0' || p < 0.0 || p > 1.0) {
        return std::nullopt;
    }
    rate.probability = p;
    return rate;
}

FaultOptions UniformFaults(const FaultRate& rate) {
    FaultOptions options;
    options.drop = options.late = options.badCrc = rate;
    options.wrongSequence = options.wrongAddress = rate;
    return options;
}

FaultInjector::FaultInjector(const FaultOptions& options) {
    SetOptions(options);
}

void FaultInjector::SetOptions(const FaultOptions& options) {
    options_ = options;
    requests_ = 0;
    random_.seed(options.seed);
}

bool FaultInjector::Falls(const FaultRate& rate) {
    if (rate.everyNth != 0) {
        // Next has already counted the current request, so with everyNth 20 the first fault falls
        // on request 20, not on the first one.
        return requests_ % rate.everyNth == 0;
    }
    if (rate.probability <= 0.0) {
        return false;
    }
    // The draw lies in [0, 1), so a probability of 1 falls on every request. Rates of zero and
    // counted rates return earlier and use up no random number.
    return std::generate_canonical<double, 53>(random_) < rate.probability;
}

Fault FaultInjector::Next() {
    ++requests_;
    // Every kind is asked on every request, so one kind's draws do not depend on another's.
    const bool drop = Falls(options_.drop);
    const bool late = Falls(options_.late);
    const bool badCrc = Falls(options_.badCrc);
    const bool wrongSequence = Falls(options_.wrongSequence);
    const bool wrongAddress = Falls(options_.wrongAddress);
    if (drop) {
        return Fault::Drop;
    }
    if (late) {
        return Fault::Late;
    }
    if (badCrc) {
        return Fault::BadCrc;
    }
    if (wrongSequence) {
        return Fault::WrongSequence;
    }
    if (wrongAddress) {
        return Fault::WrongAddress;
    }
    return Fault::None;
}

} // namespace sim
