#pragma once
// One open link of rt417ctl: opened, configured and the module identified, closed when the
// session ends.

#include "data/ProgramData.h"
#include "link/ConnectAndIdentify.h"
#include "link/RegisterAccess.h"

#include <array>
#include <cstdint>
#include <string>

namespace cli {

// A failed step, as the tool would show it.
struct Failure {
    uint32_t code = 0; // the result code; 0 for a read-back that differed
    std::string text;  // Czech, as the connection dialog or a window shows it
};

using DataBytes = std::array<uint8_t, 5>;

class Session {
public:
    // Takes the link, module address and baud rate from the record.
    explicit Session(const TData& record);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the link, configures it for the record's baud rate and reads the identification of
    // the record's module, as the connection dialog does.
    bool Connect(Failure& failure);
    // Opens the link and configures it for a rate of the baud table, identifying nothing: a scan
    // goes on from there.
    bool Open(uint8_t baudIndex, Failure& failure);

    // The identification text read by Connect (UTF-8).
    const std::string& Ident() const { return ident_; }
    const TData& Record() const { return record_; }
    LinkTarget Target() const;

    // One transaction with the record's module; d in, the answer's bytes out. Gives the result
    // code.
    uint8_t Transact(uint8_t command, uint8_t index, DataBytes& d);
    // The failure for a result code.
    Failure FailureOf(uint32_t code) const;

private:
    using Sequence = ConnectResult (*)(const ConnectRequest&, uint32_t&, const ConnectObserver&,
                                       LinkBinding*);
    // Runs a connection sequence at a baud rate; a failure as rt417ctl shows it.
    bool Run(Sequence sequence, uint8_t baudIndex, Failure& failure);

    TData record_;
    uint32_t handle_ = 0;
    bool open_ = false;
    std::string ident_;
};

} // namespace cli
