#pragma once
// One open link of rt417ctl: opened, configured and the module identified, closed when the
// session ends.

#include "config/ops/ModuleScan.h"
#include "data/ProgramData.h"
#include "links/RegisterAccess.h"
#include "links/Result.h"
#include "links/Session.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cli {

// A step's outcome, as the tool would show a failure: the code whole (0 for a read-back that
// differed) and the Czech text the connection dialog or a window shows.
using Failure = links::Result;

using DataBytes = links::DataBytes;

class Session {
public:
    // Takes the link, module address and baud rate from the record.
    explicit Session(const data::TData& record);

    // Opens the link, configures it for the record's baud rate and reads the identification of
    // the record's module, as the connection dialog does. An identification whose answer was lost
    // or damaged is tried again, from the start, up to retries times.
    links::Result Connect(uint32_t retries = 0);
    // Opens the link and configures it for a rate of the baud table, identifying nothing: a scan
    // goes on from there.
    links::Result Open(uint8_t baudIndex);

    // The identification text read by Connect (UTF-8).
    const std::string& Ident() const { return ident_; }
    const data::TData& Record() const { return record_; }
    links::LinkTarget Target() const { return link_.Target(); }

    // One transaction with the record's module; d in, the answer's bytes out. Gives the result
    // code, whole.
    uint32_t Transact(uint8_t command, uint8_t index, DataBytes& d);
    // The failure for a result code, naming where: "... (modul 1 na lan:127.0.0.1:5000)".
    Failure FailureOf(uint32_t code) const;
    // The failure for a code without the place, for a caller that names it itself.
    Failure UnplacedFailureOf(uint32_t code) const;
    // The failure for a code that refused the link itself, as the connection dialog tells an
    // Init failure, naming the link: "... (rozhraní lan:127.0.0.1:5000)".
    Failure OpenFailureOf(uint32_t code) const;
    // "modul 1 na lan:127.0.0.1:5000": the record's module and link, as failures name them.
    std::string Place() const;
    // The record's link as --link takes it.
    std::string LinkText() const;
    // A scan on this session's open link of the addresses first-last at the given rates.
    config::ops::ScanRequest ScanRequestFor(uint8_t first, uint8_t last,
                                            std::vector<uint8_t> baudIndexes) const;

private:
    // Runs the connection sequence at a baud rate, identifying or not; a failure as rt417ctl
    // shows it.
    links::Result Run(uint8_t baudIndex, bool identify);

    data::TData record_;
    links::Session link_;
    std::string ident_;
    bool identifyFailed_ = false; // the last sequence failed at an identification read
};

} // namespace cli
