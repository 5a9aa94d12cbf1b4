#pragma once
// One bus as its worker sees it: open the link, and the few operations the bridge runs on a
// module. Every call comes from the bus's worker thread. Each gives the call's result whole: the
// code (0 success) and, for a failure, its text, taken while the link that gave it is open.

#include "bridge/Payloads.h"
#include "config/ops/GroupTransfer.h"
#include "links/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bridge {

// A write of settings: the failed call's result (code 0 when none failed), a byte read back that
// differed, and how many of the settings (not registers) were written before it stopped.
struct SettingsWrite {
    links::Result call;
    bool mismatch = false;
    std::size_t written = 0;

    bool Ok() const { return call.Ok() && !mismatch; }
};

class BusPort {
public:
    virtual ~BusPort() = default;

    virtual links::Result Open() = 0;
    virtual void Close() = 0;

    // The identification text as the tool shows it ("RT417SIM v.1.02"), UTF-8.
    virtual links::Result ReadIdent(uint8_t address, std::string& ident) = 0;
    // The module's whole stored configuration, every register read.
    virtual links::Result ReadConfiguration(uint8_t address, data::ConfigImage& image) = 0;
    virtual links::Result ReadFrequency(uint8_t address, FrequencySample& sample) = 0;
    virtual links::Result ReadInputs(uint8_t address, uint8_t& inputs) = 0;
    virtual links::Result ReadStatus(uint8_t address, uint32_t& status) = 0;
    virtual links::Result WriteOutputs(uint8_t address, uint8_t outputs) = 0;
    virtual links::Result ClearStatus(uint8_t address) = 0;
    // The given settings of image, in order, each byte read back.
    virtual SettingsWrite
    WriteSettings(uint8_t address, const data::ConfigImage& image,
                  const std::vector<const config::model::Setting*>& settings) = 0;
};

} // namespace bridge
