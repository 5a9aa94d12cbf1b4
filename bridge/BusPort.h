#pragma once
// One bus as its worker sees it: open the link, and the few operations the bridge runs on a
// module. Every call comes from the bus's worker thread; results are the tool's result codes
// (0 success).

#include "bridge/Payloads.h"
#include "config/ops/GroupTransfer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bridge {

class BusPort {
public:
    virtual ~BusPort() = default;

    virtual uint32_t Open() = 0;
    virtual void Close() = 0;
    // The message text of a result code, as the tool shows it.
    virtual std::string MessageText(uint32_t code) = 0;

    // The identification text as the tool shows it ("RT417SIM v.1.02"), UTF-8.
    virtual uint32_t ReadIdent(uint8_t address, std::string& ident) = 0;
    // The module's whole stored configuration, every register read.
    virtual uint32_t ReadConfiguration(uint8_t address, data::ConfigImage& image) = 0;
    virtual uint32_t ReadFrequency(uint8_t address, FrequencySample& sample) = 0;
    virtual uint32_t ReadInputs(uint8_t address, uint8_t& inputs) = 0;
    virtual uint32_t ReadStatus(uint8_t address, uint32_t& status) = 0;
    virtual uint32_t WriteOutputs(uint8_t address, uint8_t outputs) = 0;
    virtual uint32_t ClearStatus(uint8_t address) = 0;
    // The given settings of image, in order, each byte read back.
    virtual config::ops::TransferResult
    WriteSettings(uint8_t address, const data::ConfigImage& image,
                  const std::vector<const config::model::Setting*>& settings) = 0;
};

} // namespace bridge
