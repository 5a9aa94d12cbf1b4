#pragma once
// The writes to a module, each done one way for the windows, rt417ctl and the bridge, which only
// present the result: the values checked first (config::model::RefusedForWriting), the
// journal's "interrupted" entry before the first byte goes out (nothing is sent when it cannot be
// written), the final entry after, holding exactly what reached the module and naming apart the
// settings that did not. The programs keep their own pacing, progress and texts through the
// callbacks and the port they hand in.

#include "config/ops/GroupTransfer.h"
#include "config/ops/OnRecord.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace config::ops {

// How the writes reach a module: over a link target, or through a program's own port (a
// window's transaction with its texts, the bridge's bus).
class ModuleWrites {
public:
    virtual ~ModuleWrites() = default;
    // The plan's registers from image, each read back, stopping at the first failure.
    virtual TransferResult WriteGroup(const model::TransferPlan& plan,
                                      const data::ConfigImage& image,
                                      const TransferCallbacks& callbacks) = 0;
    // One transaction each: its result code, 0 for success.
    virtual uint32_t WriteOutputs(uint8_t outputs) = 0;
    virtual uint32_t ClearStatus() = 0;
};

// The writes over a link target. retry, when given, is asked after a failed transaction as
// TransferCallbacks::retry is (a group write asks the callbacks' own).
class LinkWrites : public ModuleWrites {
public:
    explicit LinkWrites(links::LinkTarget target, std::function<bool(uint32_t)> retry = nullptr);
    TransferResult WriteGroup(const model::TransferPlan& plan, const data::ConfigImage& image,
                              const TransferCallbacks& callbacks) override;
    uint32_t WriteOutputs(uint8_t outputs) override;
    uint32_t ClearStatus() override;

private:
    uint32_t Exchange(uint8_t command, uint8_t index, uint8_t value);

    links::LinkTarget target_;
    std::function<bool(uint32_t)> retry_;
};

// The failure of a write as the program shows it, for the journal's detail (empty after
// success). Runs after the write, before the final entry.
using TransferReport = std::function<std::string(const TransferResult& result)>;
using CodeReport = std::function<std::string(uint32_t code)>;

struct SettingsWritten {
    // The settings whose values the check refused: nothing was sent, nothing put on record.
    std::vector<const model::Setting*> refused;
    Recorded journal;
    TransferResult transfer;
    // Planned: the plan's settings whose value differs from before (all of them when before is
    // not known), each with before (null when not known) and after.
    std::vector<journal::Change> planned;
    std::vector<journal::Change> written;    // of those, what reached the module, read back
    std::vector<journal::Change> notWritten; // the rest, after as it was meant

    bool Sent() const { return refused.empty() && journal.begun; }
    bool Ok() const { return Sent() && transfer.Ok(); }
};

// Writes the plan's registers from image: write settings. write null: not on record (only a
// bridge whose configuration names no journal).
SettingsWritten WriteSettingsOnRecord(ModuleWrites& module, journal::Write* write,
                                      const model::TransferPlan& plan,
                                      const data::ConfigImage& image,
                                      const data::ConfigImage* before,
                                      const TransferCallbacks& callbacks = {},
                                      const TransferReport& report = nullptr);

// The names of changes, "k1, k2", or "žádná".
std::string ChangeNames(const std::vector<journal::Change>& changes);

struct OneWrite {
    std::string
        refused; // why nothing was sent; empty when the write went out (or the journal refused it)
    Recorded journal;
    uint32_t code = 0;   // the transaction's result code
    uint8_t outputs = 0; // the outputs byte sent

    bool Sent() const { return refused.empty() && journal.begun; }
    bool Ok() const { return Sent() && code == 0; }
};

// All eight outputs; before as last known (null in the journal when not).
OneWrite WriteOutputsOnRecord(ModuleWrites& module, journal::Write* write,
                              std::optional<uint8_t> before, uint8_t outputs,
                              const CodeReport& report = nullptr);
// One output, the others as known: refused, nothing sent, while the outputs byte is not known,
// for a guess would switch the others.
OneWrite SetOutputOnRecord(ModuleWrites& module, journal::Write* write,
                           std::optional<uint8_t> known, unsigned bit, bool on,
                           const CodeReport& report = nullptr);
OneWrite ClearStatusOnRecord(ModuleWrites& module, journal::Write* write,
                             const CodeReport& report = nullptr);

} // namespace config::ops
