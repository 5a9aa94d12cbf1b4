// register read and register write: the module's registers by number, for service work.

#include "cli/Commands.h"
#include "cli/JournalledWrite.h"
#include "cli/Output.h"
#include "cli/Retry.h"
#include "links/RegisterAccess.h"

#include <cstdio>

namespace cli {

namespace {

// Two digits at least: 10 gives 0x0A. The longest result has four characters and its terminator,
// which fits the buffer.
std::string Hex(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// The two overloads let Retried read the result code of a plain code and of a write result alike.
uint32_t Code(uint32_t code) {
    return code;
}

uint32_t Code(const links::RegisterWriteResult& result) {
    return result.code;
}

// A register's transaction, repeated while its answer is lost or damaged.
template <typename Transaction> auto Retried(uint32_t retries, Transaction transaction) {
    // The first attempt is not counted as a repeat: retries of 2 allows three transactions, and 0
    // still makes one. The last result is returned, whether it succeeded or not.
    auto result = transaction();
    for (uint32_t repeat = 0; repeat < retries && Repeatable(Code(result)); ++repeat) {
        result = transaction();
    }
    return result;
}

} // namespace

int RunRegisterRead(const Options& options, const data::TData& record, std::ostream& out,
                    std::ostream& err) {
    Session session(record);
    if (const Failure connected = session.Connect(options.link.retries); !connected.Ok()) {
        return ReportFailure(err, connected);
    }
    // Collected here and printed only after the last register, so a failure halfway leaves no
    // partial JSON document. In text mode the lines of the registers read before it are already
    // out. Keys are strings and sort as such: "10" comes before "2".
    nlohmann::json document = nlohmann::json::object();
    for (uint32_t i = 0; i < options.registerCount; ++i) {
        const auto reg = static_cast<uint8_t>(options.firstRegister + i);
        uint8_t value = 0;
        const uint32_t code = Retried(options.link.retries, [&session, reg, &value] {
            return links::RegisterRead(session.Target(), reg, value);
        });
        // The first register that fails ends the command; the later ones are not read.
        if (code != 0) {
            Failure failure = session.FailureOf(code);
            failure.text = "registr " + std::to_string(reg) + ": " + failure.text;
            return ReportFailure(err, failure);
        }
        if (options.json) {
            document[std::to_string(reg)] = value;
        } else {
            // Cast because a uint8_t would be written to the stream as a character.
            out << static_cast<unsigned>(reg) << ' ' << Hex(value) << ' '
                << static_cast<unsigned>(value) << '\n';
        }
    }
    if (options.json) {
        PrintJson(out, {{"registers", document}});
    }
    return kExitOk;
}

namespace {

// The register by its number, its value before (null when it cannot be read) and after.
journal::Change RegisterChange(const Options& options, Session& session, uint8_t reg,
                               uint8_t value) {
    // The 0 is only a starting value: when the read fails, null is recorded instead, so an unknown
    // value cannot be taken for a real zero. The failure does not stop the write.
    uint8_t before = 0;
    const uint32_t code = Retried(options.link.retries, [&session, reg, &before] {
        return links::RegisterRead(session.Target(), reg, before);
    });
    return {"register " + std::to_string(reg),
            code == 0 ? nlohmann::json(before) : nlohmann::json(), value};
}

} // namespace

int RunRegisterWrite(const Options& options, const data::TData& record, std::ostream& out,
                     std::ostream& err) {
    Session session(record);
    if (const Failure connected = session.Connect(options.link.retries); !connected.Ok()) {
        return ReportFailure(err, connected);
    }
    const uint8_t reg = options.firstRegister;
    const uint8_t value = options.registerValue;
    JournalledWrite journalled(options, session, "register write");
    // Must be read before the write below, or the old value would be lost.
    const std::vector<journal::Change> change = {RegisterChange(options, session, reg, value)};
    // When the journal entry cannot be begun, the command ends here and the register is not
    // written.
    if (!journalled.Begin(change, err)) {
        return kExitFailed;
    }
    const links::RegisterWriteResult result = Retried(options.link.retries, [&session, reg, value] {
        return links::RegisterWrite(session.Target(), reg, value);
    });
    // From here on the entry is begun, so each way out calls Finish with the outcome before
    // returning.
    if (result.code != 0) {
        Failure failure = session.FailureOf(result.code);
        failure.text = "registr " + std::to_string(reg) + ": " + failure.text;
        journalled.Finish(journal::Outcome::Failed, change, failure.text, err);
        return ReportFailure(err, failure);
    }
    // The transaction itself succeeded but the value read back differs. There is no result code to
    // show, hence the 0 in the failure.
    if (result.mismatch) {
        const Failure failure = {0, "registr " + std::to_string(reg) + ": Chyba zápisu dat " +
                                        "(čtení vrátilo jinou hodnotu, " + session.Place() + ")"};
        journalled.Finish(journal::Outcome::Failed, change, failure.text, err);
        return ReportFailure(err, failure);
    }
    const bool recorded = journalled.Finish(journal::Outcome::Ok, change, "", err);
    if (options.json) {
        PrintJson(out, {{"register", reg}, {"value", value}});
    } else {
        out << "Registr " << static_cast<unsigned>(reg) << " = " << Hex(value)
            << ", ověřeno čtením\n";
    }
    // The register is written and reported even when the journal could not be finished; only the
    // exit status tells of that.
    return recorded ? kExitOk : kExitFailed;
}

} // namespace cli
