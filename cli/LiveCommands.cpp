// ident, inputs, outputs, freq and status: the live values, as the windows show them.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/Output.h"
#include "cli/Retry.h"
#include "cli/StopSignals.h"
#include "config/model/BaudTable.h"
#include "config/model/LinkChoice.h"
#include "data/LiveCaptions.h"
#include "data/ModuleDecimal.h"
#include "links/ModuleTransaction.h"
#include "platform/IsoTime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iomanip>
#include <optional>

namespace cli {

namespace {

// Module decimal numbers are printed with a point, whatever the locale: the output is read by
// scripts and put into CSV, where a decimal comma would split a field.
constexpr const char* kDecimalPoint = ".";

std::string BitText(uint32_t word, int bit) {
    return ((word >> bit) & 1) != 0 ? "1" : "0";
}

int Connected(Session& session, uint32_t retries, std::ostream& err) {
    const Failure failure = session.Connect(retries);
    return failure.Ok() ? kExitOk : ReportFailure(err, failure);
}

// One transaction that writes to the module, on record in the journal: the "interrupted" entry
// first (nothing is sent when it cannot be written), the outcome after. kExitOk, or the exit
// status of what failed.
int JournalledTransaction(const Options& options, Session& session, const char* operation,
                          const journal::Change& change, uint8_t command, uint8_t index,
                          DataBytes d, std::ostream& err) {
    JournalledWrite journalled(options, session, operation);
    if (!journalled.Begin({change}, err)) {
        return kExitFailed;
    }
    const uint32_t result = TransactWithRetries(session, options.link.retries, command, index, d);
    if (result != 0) {
        journalled.Finish(journal::Outcome::Failed, {change}, session.FailureOf(result).text, err);
        return ReportFailure(err, session.FailureOf(result));
    }
    return journalled.Finish(journal::Outcome::Ok, {change}, "", err) ? kExitOk : kExitFailed;
}

} // namespace

int RunIdent(const Options& options, const data::TData& record, std::ostream& out,
             std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, options.link.retries, err); status != kExitOk) {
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

namespace {

// A reading once, or repeated for a watch until counted out or stopped by SIGINT or SIGTERM;
// the interval runs from the start of one reading to the next. A failed reading of a watch is
// reported and the watch goes on; it then ends with status 1.
int Repeat(const WatchOptions& watch, const std::function<int(bool watching)>& readOnce) {
    if (!watch.watch) {
        return readOnce(false);
    }
    StopSignals stop;
    int status = kExitOk;
    auto next = std::chrono::steady_clock::now();
    for (uint64_t n = 0; !watch.count || n < *watch.count; ++n) {
        if (n > 0 && !stop.WaitUntil(next)) {
            break;
        }
        next += std::chrono::milliseconds(watch.intervalMs);
        if (readOnce(true) != kExitOk) {
            status = kExitFailed;
        }
    }
    return status;
}

std::string Now() {
    return platform::IsoTime(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count());
}

int ReportFailureAt(std::ostream& err, const std::string& time, const Failure& failure,
                    bool watching) {
    if (watching) {
        err << time << ' ';
    }
    return ReportFailure(err, failure);
}

} // namespace

int RunInputs(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, options.link.retries, err); status != kExitOk) {
        return status;
    }
    if (options.watch.csv && !options.json) {
        out << "time,DIN0,DIN1,DIN2,DIN3,DIN4,DIN5,DIN6,DIN7\n";
    }
    return Repeat(options.watch, [&](bool watching) {
        const std::string time = Now();
        DataBytes d{};
        const uint32_t result = TransactWithRetries(
            session, options.link.retries, protocol::kCmdReadLive, protocol::kLiveDigitalIo, d);
        if (result != 0) {
            return ReportFailureAt(err, time, session.FailureOf(result), watching);
        }
        nlohmann::json document = {{"value", d[1]}};
        std::string csv = time;
        for (int n = 0; n < 8; ++n) {
            const std::string name = "DIN" + std::to_string(n);
            document[name] = ((d[1] >> n) & 1) != 0;
            csv += "," + BitText(d[1], n);
            if (!options.json && !options.watch.csv) {
                out << (watching && n == 0 ? time + "  " : std::string()) << name << ' '
                    << BitText(d[1], n) << (watching && n < 7 ? "  " : "\n");
            }
        }
        document["time"] = time;
        if (options.json) {
            PrintJson(out, document, watching);
        } else if (options.watch.csv) {
            out << csv << '\n';
        }
        out.flush();
        return static_cast<int>(kExitOk);
    });
}

int RunOutputs(const Options& options, const data::TData& record, std::ostream& out,
               std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, options.link.retries, err); status != kExitOk) {
        return status;
    }
    // The outputs are not read back: the module's answer is the result.
    if (const int status = JournalledTransaction(
            options, session, "outputs", {"outputs", nullptr, options.outputs},
            protocol::kCmdWriteLive, protocol::kLiveDigitalIo, {0, options.outputs, 0, 0, 0}, err);
        status != kExitOk) {
        return status;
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

// The three values of the frequency window; a value the module refuses (the converted one with
// K2 = 0) leaves the others to be read.
struct Reading {
    std::string time;
    std::array<std::optional<double>, 3> values{};
    std::array<std::string, 3> texts;
    std::array<uint32_t, 3> codes{};

    bool Complete() const { return codes == std::array<uint32_t, 3>{}; }
};

constexpr std::array<uint8_t, 3> kLiveIndexes = {protocol::kLiveFrequency, protocol::kLivePeriod,
                                                 protocol::kLiveConverted};
constexpr std::array<const char*, 3> kCaptions = {data::kFrequencyCaption, data::kPeriodCaption,
                                                  data::kConvertedCaption};
constexpr std::array<const char*, 3> kKeys = {"frequency", "period", "converted"};

// Each value in the window's order. A link that fails (no answer) ends the reading; a value
// refused by the module is skipped.
Reading Read(Session& session, uint32_t retries) {
    Reading reading;
    reading.time = Now();
    for (std::size_t i = 0; i < kLiveIndexes.size(); ++i) {
        DataBytes d{};
        reading.codes[i] =
            TransactWithRetries(session, retries, protocol::kCmdReadLive, kLiveIndexes[i], d);
        if (reading.codes[i] == 0) {
            reading.texts[i] = data::ModuleDecimalText(d[1], d[2], d[3], d[4], kDecimalPoint);
            reading.values[i] = data::ModuleDecimalNumber(d[1], d[2], d[3], d[4]);
        } else if (Repeatable(reading.codes[i])) {
            for (std::size_t rest = i + 1; rest < kLiveIndexes.size(); ++rest) {
                reading.codes[rest] = reading.codes[i];
            }
            break;
        }
    }
    return reading;
}

void PrintReading(const Options& options, const Reading& reading, bool watch, std::ostream& out) {
    if (options.json) {
        nlohmann::json document = nlohmann::json::object();
        for (std::size_t i = 0; i < kKeys.size(); ++i) {
            document[kKeys[i]] = reading.values[i] ? nlohmann::json(*reading.values[i]) : nullptr;
            document[std::string(kKeys[i]) + "_text"] = reading.texts[i];
        }
        document["time"] = reading.time;
        // One document per reading when watching (JSON Lines), so a reader can follow it.
        PrintJson(out, document, watch);
    } else if (options.watch.csv) {
        out << reading.time << ',' << reading.texts[0] << ',' << reading.texts[1] << ','
            << reading.texts[2] << '\n';
    } else if (watch) {
        out << reading.time;
        for (std::size_t i = 0; i < kCaptions.size(); ++i) {
            out << "  " << kCaptions[i] << ' ' << (reading.values[i] ? reading.texts[i] : "-");
        }
        out << '\n';
    } else {
        for (std::size_t i = 0; i < kCaptions.size(); ++i) {
            if (reading.values[i]) {
                out << Padded(kCaptions[i], 18) << reading.texts[i] << '\n';
            }
        }
    }
    out.flush();
}

// What could not be read, one line each on err.
int ReportMissing(const Reading& reading, const Session& session, bool watch, std::ostream& err) {
    for (std::size_t i = 0; i < kLiveIndexes.size(); ++i) {
        if (reading.codes[i] != 0) {
            Failure failure = session.FailureOf(reading.codes[i]);
            failure.text = std::string(kCaptions[i]) + " nelze přečíst: " + failure.text;
            ReportFailureAt(err, reading.time, failure, watch);
        }
    }
    return reading.Complete() ? kExitOk : kExitFailed;
}

} // namespace

int RunFreq(const Options& options, const data::TData& record, std::ostream& out,
            std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, options.link.retries, err); status != kExitOk) {
        return status;
    }
    if (options.watch.csv && !options.json) {
        // The JSON documents' and the bridge's names, so one reader takes all three.
        out << "time," << kKeys[0] << ',' << kKeys[1] << ',' << kKeys[2] << '\n';
    }
    return Repeat(options.watch, [&](bool watching) {
        const Reading reading = Read(session, options.link.retries);
        if (reading.values[0] || reading.values[1] || reading.values[2]) {
            PrintReading(options, reading, watching, out);
        }
        return ReportMissing(reading, session, watching, err);
    });
}

int RunStatus(const Options& options, const data::TData& record, std::ostream& out,
              std::ostream& err) {
    Session session(record);
    if (const int status = Connected(session, options.link.retries, err); status != kExitOk) {
        return status;
    }
    if (options.clearStatus) {
        // A clear changes what the module holds: on record like the bridge's.
        if (const int status =
                JournalledTransaction(options, session, "status clear", {"status", nullptr, 0},
                                      protocol::kCmdClearStatus, 0, {}, err);
            status != kExitOk) {
            return status;
        }
    }
    if (options.watch.csv && !options.json) {
        out << "time,value"; // "value" as in the JSON document and the bridge's payload
        for (const char* caption : data::kStatusBitCaptions) {
            if (std::string_view(caption) != "---") {
                out << ',' << caption;
            }
        }
        out << '\n';
    }
    return Repeat(options.watch, [&](bool watching) {
        const std::string time = Now();
        DataBytes d{};
        const uint32_t result =
            TransactWithRetries(session, options.link.retries, protocol::kCmdReadStatus, 0, d);
        if (result != 0) {
            return ReportFailureAt(err, time, session.FailureOf(result), watching);
        }
        const uint32_t word =
            d[1] | (uint32_t(d[2]) << 8) | (uint32_t(d[3]) << 16) | (uint32_t(d[4]) << 24);
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08X", word);
        nlohmann::json bits = nlohmann::json::object();
        std::string csv = time + "," + hex;
        for (std::size_t bit = 0; bit < data::kStatusBitCaptions.size(); ++bit) {
            if (std::string_view(data::kStatusBitCaptions[bit]) != "---") {
                bits[data::kStatusBitCaptions[bit]] = ((word >> bit) & 1) != 0;
                csv += "," + BitText(word, static_cast<int>(bit));
            }
        }
        if (options.json) {
            PrintJson(
                out,
                {{"value", word}, {"cleared", options.clearStatus}, {"bits", bits}, {"time", time}},
                watching);
        } else if (options.watch.csv) {
            out << csv << '\n';
        } else if (watching) {
            out << time << "  status " << hex << '\n';
        } else {
            out << "status " << hex << '\n';
            for (int bit = 0; bit < 32; ++bit) {
                out << std::setw(2) << bit << "  "
                    << Padded(data::kStatusBitCaptions[static_cast<std::size_t>(bit)], 6)
                    << BitText(word, bit) << '\n';
            }
        }
        out.flush();
        return static_cast<int>(kExitOk);
    });
}

} // namespace cli
