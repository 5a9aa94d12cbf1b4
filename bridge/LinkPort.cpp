#include "bridge/LinkPort.h"

#include "config/BaudTable.h"
#include "config/ModuleScan.h"
#include "link/LinkBinding.h"
#include "link/ModuleTransaction.h"
#include "platform/Win1250.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <set>

namespace bridge {

namespace {

// The link binding is one per process and its state is not guarded: every call into it from a
// worker takes this lock. It also keeps the driver's rule of one call at a time per library.
std::mutex& BindingLock() {
    static std::mutex lock;
    return lock;
}

class LinkPort : public BusPort {
public:
    // shared: other buses use the same driver library.
    LinkPort(const BusConfig& bus, bool shared) : bus_(bus), shared_(shared) {}
    ~LinkPort() override { Close(); }

    uint32_t Open() override {
        std::lock_guard<std::mutex> lock(BindingLock());
        const config::LinkChoice& link = bus_.link;
        TOpenParams params{};
        switch (link.kind) {
        case kLinkCom:
            params[0] = link.comPortNumber;
            break;
        case kLinkIsa:
            params[0] = link.isaBaseAddress;
            break;
        case kLinkLan:
            // Init reads the address as zero-terminated Windows-1250 text during the call.
            ipBytes_ = platform::Utf8ToWin1250(link.ipAddress);
            params[0] = reinterpret_cast<intptr_t>(ipBytes_.c_str());
            params[1] = static_cast<intptr_t>(link.udpPort);
            params[2] = static_cast<intptr_t>(bus_.udpTimeoutMs);
            break;
        default:
            break;
        }
        handle_ = 0;
        uint32_t code = LinkInit(link.kind, &handle_, params);
        if (code == 0 && handle_ == 0) {
            code = kResultNotBound;
        }
        if (code == 0) {
            code = config::ConfigureLink(link.kind, handle_, BaudIndexFromRate(bus_.baud));
            if (code != 0) {
                LinkDone(link.kind, &handle_);
                handle_ = 0;
            }
        }
        return code;
    }

    // Closing a link through the binding unbinds its library for every bus that uses it.
    bool MayReopen() const override { return !shared_; }

    void Close() override {
        std::lock_guard<std::mutex> lock(BindingLock());
        if (handle_ != 0) {
            LinkDone(bus_.link.kind, &handle_);
            handle_ = 0;
        }
    }

    std::string MessageText(uint32_t code) override {
        std::lock_guard<std::mutex> lock(BindingLock());
        return ::MessageText(bus_.link.kind, code);
    }

    uint32_t ReadIdent(uint8_t address, std::string& ident) override {
        std::lock_guard<std::mutex> lock(BindingLock());
        return config::ReadModuleIdent(TLinkTarget{bus_.link.kind, handle_, address}, ident);
    }

    uint32_t ReadFrequency(uint8_t address, FrequencySample& sample) override {
        std::array<uint8_t, 4>* values[] = {&sample.frequency, &sample.period, &sample.converted};
        const uint8_t indexes[] = {kLiveFrequency, kLivePeriod, kLiveConverted};
        for (int i = 0; i < 3; ++i) {
            std::array<uint8_t, 5> d{};
            if (const uint8_t code = Transact(address, kCmdReadLive, indexes[i], d)) {
                return code;
            }
            std::copy(d.begin() + 1, d.end(), values[i]->begin());
        }
        return 0;
    }

    uint32_t ReadInputs(uint8_t address, uint8_t& inputs) override {
        std::array<uint8_t, 5> d{};
        const uint8_t code = Transact(address, kCmdReadLive, kLiveDigitalIo, d);
        inputs = d[1];
        return code;
    }

    uint32_t ReadStatus(uint8_t address, uint32_t& status) override {
        std::array<uint8_t, 5> d{};
        const uint8_t code = Transact(address, kCmdReadStatus, 0, d);
        status = static_cast<uint32_t>(d[1]) | static_cast<uint32_t>(d[2]) << 8 |
                 static_cast<uint32_t>(d[3]) << 16 | static_cast<uint32_t>(d[4]) << 24;
        return code;
    }

    uint32_t WriteOutputs(uint8_t address, uint8_t outputs) override {
        std::array<uint8_t, 5> d{0, outputs, 0, 0, 0};
        return Transact(address, kCmdWriteLive, kLiveDigitalIo, d);
    }

    uint32_t ClearStatus(uint8_t address) override {
        std::array<uint8_t, 5> d{};
        return Transact(address, kCmdClearStatus, 0, d);
    }

private:
    uint8_t Transact(uint8_t address, uint8_t command, uint8_t index, std::array<uint8_t, 5>& d) {
        std::lock_guard<std::mutex> lock(BindingLock());
        if (handle_ == 0) {
            return static_cast<uint8_t>(kResultNotBound);
        }
        uint8_t result = 0;
        TTransferBlock answer{};
        ModuleTransaction(bus_.link.kind, handle_, address, command, index, d[0], d[1], d[2], d[3],
                          d[4], result, answer);
        return result;
    }

    BusConfig bus_;
    bool shared_;
    uint32_t handle_ = 0;
    std::string ipBytes_;
};

} // namespace

std::unique_ptr<BusPort> MakeLinkPort(const BridgeConfig& config, const BusConfig& bus) {
    const auto sameKind =
        std::count_if(config.buses.begin(), config.buses.end(),
                      [&](const BusConfig& b) { return b.link.kind == bus.link.kind; });
    return std::make_unique<LinkPort>(bus, sameKind > 1);
}

bool CheckLinks(const BridgeConfig& config, std::string& error) {
    std::set<std::string> links;
    for (const BusConfig& bus : config.buses) {
        if (!links.insert(bus.linkText).second) {
            error = "bus " + bus.name + ": link " + bus.linkText + " is used by another bus";
            return false;
        }
    }
    // One driver library is bound per process: its buses are all of one link kind.
    for (const BusConfig& bus : config.buses) {
        if (bus.link.kind != config.buses.front().link.kind) {
            error = "bus " + bus.name + ": a link of another kind than bus " +
                    config.buses.front().name +
                    "'s; one rt417-bridge serves links of one kind (run one per kind, each with "
                    "a site of its own)";
            return false;
        }
    }
    return true;
}

} // namespace bridge
