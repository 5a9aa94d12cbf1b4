// ident, inputs, outputs, freq and status: the live values, as the windows show them.

#include "cli/Commands.h"
#include "cli/Output.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "data/LiveCaptions.h"
#include "data/ModuleDecimal.h"
#include "link/ModuleTransaction.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>

namespace cli {

namespace {

// Module decimal numbers are printed with a point, whatever the locale: the output is read by
// scripts and put into CSV, where a decimal comma would split a field.
constexpr const char* kDecimalPoint = ".";

std::string BitText(uint32_t word, int bit) {
    return ((word >> bit) & 1) != 0 ? "1" : "0";
}

int Connected(Session& session, std::ostream& err) {
    Failure failure;
    return session.Connect(failure) ? kExitOk : ReportFailure(err, failure);
}

} // namespace

int RunIdent(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, err); status != kExitOk) {
        return status;
    }
    if (options.json) {
        const std::optional<config::model::LinkChoice> link = config::model::LinkChoiceOf(record);
        PrintJson(out, {{"ident", session.Ident()},
                        {"address", record.ModuleAddress},
                        {"baud", config::model::BaudRateFromIndex(
                                     config::model::BaudIndexFromRate(record.BaudRate))},
                        {"link", link ? config::model::LinkChoiceText(*link) : ""}});
    } else {
        out << Printable(session.Ident()) << '\n';
    }
    return kExitOk;
}

int RunInputs(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, err); status != kExitOk) {
        return status;
    }
    DataBytes d{};
    const uint8_t result = session.Transact(protocol::kCmdReadLive, protocol::kLiveDigitalIo, d);
    if (result != 0) {
        return ReportFailure(err, session.FailureOf(result));
    }
    nlohmann::json document = {{"inputs", d[1]}};
    for (int n = 0; n < 8; ++n) {
        const std::string name = "DIN" + std::to_string(n);
        if (options.json) {
            document[name] = (d[1] >> n) & 1;
        } else {
            out << name << ' ' << BitText(d[1], n) << '\n';
        }
    }
    if (options.json) {
        PrintJson(out, document);
    }
    return kExitOk;
}

int RunOutputs(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, err); status != kExitOk) {
        return status;
    }
    DataBytes d{0, options.outputs, 0, 0, 0};
    const uint8_t result = session.Transact(protocol::kCmdWriteLive, protocol::kLiveDigitalIo, d);
    if (result != 0) {
        return ReportFailure(err, session.FailureOf(result));
    }
    if (options.json) {
        PrintJson(out, {{"outputs", options.outputs}});
    } else {
        char mask[8];
        std::snprintf(mask, sizeof mask, "0x%02X", options.outputs);
        out << "Data zapsána: DOUT0-DOUT7 = " << mask << '\n';
    }
    return kExitOk;
}

namespace {

struct Reading {
    std::string time;
    std::array<double, 3> values{};
    std::array<std::string, 3> texts;
};

constexpr std::array<uint8_t, 3> kLiveIndexes = {protocol::kLiveFrequency, protocol::kLivePeriod,
                                                 protocol::kLiveConverted};
constexpr std::array<const char*, 3> kCaptions = {kFrequencyCaption, kPeriodCaption,
                                                  kConvertedCaption};
constexpr std::array<const char*, 3> kKeys = {"frequency", "period", "converted"};

std::string TimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    char withMillis[48];
    std::snprintf(withMillis, sizeof withMillis, "%s.%03d", text, static_cast<int>(millis));
    return withMillis;
}

// The three values, in the window's order; stops at the first failure as the window does.
uint8_t Read(Session& session, Reading& reading) {
    reading.time = TimeStamp();
    for (std::size_t i = 0; i < kLiveIndexes.size(); ++i) {
        DataBytes d{};
        const uint8_t result = session.Transact(protocol::kCmdReadLive, kLiveIndexes[i], d);
        if (result != 0) {
            return result;
        }
        reading.values[i] = DecodeModuleDecimal(d[1], d[2], d[3], d[4]);
        reading.texts[i] = ModuleDecimalText(d[1], d[2], d[3], d[4], kDecimalPoint);
    }
    return 0;
}

void PrintReading(const Options& options, const Reading& reading, bool watch, std::ostream& out) {
    if (options.json) {
        nlohmann::json document = {{"time", reading.time}};
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            document[kKeys[i]] = reading.values[i];
            document[std::string(kKeys[i]) + "_text"] = reading.texts[i];
        }
        // One document per reading when watching (JSON Lines), so a reader can follow it.
        out << document.dump() << '\n';
    } else if (options.freq.csv) {
        out << reading.time << ',' << reading.texts[0] << ',' << reading.texts[1] << ','
            << reading.texts[2] << '\n';
    } else if (watch) {
        out << reading.time;
        for (std::size_t i = 0; i < kCaptions.size(); ++i) {
            out << "  " << kCaptions[i] << ' ' << reading.texts[i];
        }
        out << '\n';
    } else {
        for (std::size_t i = 0; i < kCaptions.size(); ++i) {
            out << Padded(kCaptions[i], 18) << reading.texts[i] << '\n';
        }
    }
    out.flush();
}

// Blocks SIGINT and SIGTERM for the life of a watch, so that they end it between two readings
// and the link is closed as usual.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    ~StopSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Waits until the deadline; false when a stop signal came first.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) {
                return true;
            }
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
            if (sigtimedwait(&set_, nullptr, &wait) > 0) {
                return false;
            }
        }
    }

private:
    sigset_t set_{};
    sigset_t old_{};
};

} // namespace

int RunFreq(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, err); status != kExitOk) {
        return status;
    }
    const FreqOptions& freq = options.freq;
    if (freq.csv && !options.json) {
        out << "time,frequency_hz,period_s,converted\n";
    }
    if (!freq.watch) {
        Reading reading;
        const uint8_t result = Read(session, reading);
        if (result != 0) {
            return ReportFailure(err, session.FailureOf(result));
        }
        if (options.json) {
            nlohmann::json document = {{"time", reading.time}};
            for (std::size_t i = 0; i < kKeys.size(); ++i) {
                document[kKeys[i]] = reading.values[i];
                document[std::string(kKeys[i]) + "_text"] = reading.texts[i];
            }
            PrintJson(out, document);
        } else {
            PrintReading(options, reading, false, out);
        }
        return kExitOk;
    }
    // A watch goes on after a failed reading (reported on standard error) and ends with status
    // 1 if any failed; the interval runs from the start of one reading to the next.
    StopSignals stop;
    int status = kExitOk;
    auto next = std::chrono::steady_clock::now();
    for (uint64_t n = 0; !freq.count || n < *freq.count; ++n) {
        if (n > 0 && !stop.WaitUntil(next)) {
            break;
        }
        next += std::chrono::milliseconds(freq.intervalMs);
        Reading reading;
        const uint8_t result = Read(session, reading);
        if (result != 0) {
            err << reading.time << ' ';
            status = ReportFailure(err, session.FailureOf(result));
            continue;
        }
        PrintReading(options, reading, true, out);
    }
    return status;
}

int RunStatus(const Options& options, const TData& record, std::ostream& out, std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, err); status != kExitOk) {
        return status;
    }
    if (options.clearStatus) {
        DataBytes d{};
        const uint8_t result = session.Transact(protocol::kCmdClearStatus, 0, d);
        if (result != 0) {
            return ReportFailure(err, session.FailureOf(result));
        }
    }
    DataBytes d{};
    const uint8_t result = session.Transact(protocol::kCmdReadStatus, 0, d);
    if (result != 0) {
        return ReportFailure(err, session.FailureOf(result));
    }
    const uint32_t word =
        d[1] | (uint32_t(d[2]) << 8) | (uint32_t(d[3]) << 16) | (uint32_t(d[4]) << 24);
    if (options.json) {
        nlohmann::json bits = nlohmann::json::array();
        for (int bit = 0; bit < 32; ++bit) {
            bits.push_back({{"bit", bit},
                            {"name", kStatusBitCaptions[static_cast<std::size_t>(bit)]},
                            {"value", (word >> bit) & 1}});
        }
        PrintJson(out, {{"status", word}, {"cleared", options.clearStatus}, {"bits", bits}});
        return kExitOk;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", word);
    out << "status " << hex << '\n';
    for (int bit = 0; bit < 32; ++bit) {
        out << std::setw(2) << bit << "  "
            << Padded(kStatusBitCaptions[static_cast<std::size_t>(bit)], 6) << BitText(word, bit)
            << '\n';
    }
    return kExitOk;
}

} // namespace cli
