#include "bridge/LinkPort.h"

#include "config/model/BaudTable.h"
#include "config/ops/ConnectRequest.h"
#include "config/ops/GroupTransfer.h"
#include "config/ops/LiveValues.h"
#include "config/ops/ModuleScan.h"
#include "links/ConnectAndIdentify.h"
#include "links/LinkBinding.h"
#include "links/ModuleTransaction.h"
#include "links/Session.h"

#include <algorithm>
#include <array>
#include <set>

namespace bridge {

namespace {

// Every bus has a binding of its own, used only from the bus's worker thread. Buses of one
// link kind load the same library file, which the process holds once; a library that declares
// itself concurrent (ours do) serves every bus's link at the same time, any other one gets its
// calls one at a time under the lock of its kind. Closing one bus's link leaves the library bound
// for the others.
class LinkPort : public BusPort {
public:
    explicit LinkPort(const BusConfig& bus) : bus_(bus) {}

    links::Result Open() override {
        const links::ConnectRequest request = config::ops::ConnectRequestFor(
            bus_.link, bus_.udpTimeoutMs, config::model::BaudIndexFromRate(bus_.baud));
        // A failed SetConfig closes the link, and with it the driver's texts: the sequence takes
        // the failed call's text right after it.
        return links::ConnectLink(session_, request).result;
    }

    void Close() override { session_.Close(); }

    links::Result ReadIdent(uint8_t address, std::string& ident) override {
        return Outcome(config::ops::ReadModuleIdent(Target(address), ident));
    }

    SettingsWrite
    WriteSettings(uint8_t address, const data::ConfigImage& image,
                  const std::vector<const config::model::Setting*>& settings) override {
        const config::model::TransferPlan plan = config::model::PlanFor(settings);
        const config::ops::TransferResult transfer =
            config::ops::WriteGroup(Target(address), plan, image);
        // Settings, not steps: a setting is written once its last register is.
        std::size_t written = 0;
        for (std::size_t k = 0; k < transfer.step && k < plan.steps.size(); ++k) {
            written += plan.steps[k].IsLastByte() ? 1 : 0;
        }
        return {Outcome(transfer.code), transfer.mismatch, written};
    }

    links::Result ReadConfiguration(uint8_t address, data::ConfigImage& image) override {
        return Outcome(config::ops::ReadConfiguration(Target(address), image).code);
    }

    links::Result ReadFrequency(uint8_t address, FrequencySample& sample) override {
        const config::ops::FrequencyReading reading =
            config::ops::ReadFrequencyInput(Target(address));
        if (!reading.Complete()) {
            return Outcome(reading.code);
        }
        sample.frequency = *reading.values[0];
        sample.period = *reading.values[1];
        sample.converted = *reading.values[2];
        return {};
    }

    links::Result ReadInputs(uint8_t address, uint8_t& inputs) override {
        links::DataBytes d{};
        const uint32_t code =
            Transact(address, protocol::kCmdReadLive, protocol::kLiveDigitalIo, d);
        inputs = d[1];
        return Outcome(code);
    }

    links::Result ReadStatus(uint8_t address, uint32_t& status) override {
        return Outcome(config::ops::ReadStatusWord(Target(address), status));
    }

    links::Result WriteOutputs(uint8_t address, uint8_t outputs) override {
        links::DataBytes d{0, outputs, 0, 0, 0};
        return Outcome(Transact(address, protocol::kCmdWriteLive, protocol::kLiveDigitalIo, d));
    }

    links::Result ClearStatus(uint8_t address) override {
        links::DataBytes d{};
        return Outcome(Transact(address, protocol::kCmdClearStatus, 0, d));
    }

private:
    links::Result Outcome(uint32_t code) const { return session_.Outcome(code); }

    // A closed session's target has handle 0, which sends nothing and gives 10.
    links::LinkTarget Target(uint8_t address) {
        links::LinkTarget target = session_.Target();
        target.address = address;
        return target;
    }

    uint32_t Transact(uint8_t address, uint8_t command, uint8_t index, links::DataBytes& d) {
        return links::Exchange(Target(address), command, index, d);
    }

    BusConfig bus_;
    links::Session session_; // a binding of its own, closed when the port ends
};

} // namespace

std::unique_ptr<BusPort> MakeLinkPort(const BusConfig& bus) {
    return std::make_unique<LinkPort>(bus);
}

bool CheckLinks(const BridgeConfig& config, std::string& error) {
    std::set<std::string> links;
    for (const BusConfig& bus : config.buses) {
        if (!links.insert(bus.linkText).second) {
            error = "bus " + bus.name + ": link " + bus.linkText + " is used by another bus";
            return false;
        }
    }
    return true;
}

} // namespace bridge
