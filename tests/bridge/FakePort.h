/*
 * Keeps the state of the modules in one map behind one mutex, shared by the test and the ports
 * that MakePort hands out. A port's calls to a module all go through Answer, which takes the lock,
 * finds the module and runs a small lambda that copies values out or records what was written. A
 * test sets the scene with Add or Change and reads the effects back with Get. Ports hold a
 * reference to the bus, so the bus must outlive them.
 */
#pragma once
// A bus of scripted modules for worker tests: answers at once, or fails with a code for a
// module made silent. Tests change it while the worker runs.

#include "bridge/BusPort.h"

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

struct FakeModuleState {
    bool silent = false;
    uint8_t inputs = 0;
    uint32_t status = 0;
    bridge::FrequencySample frequency{};
    int outputsWritten = -1; // the last value written, -1 before any
    int clears = 0;
    int identReads = 0;
    data::ConfigImage config = data::DefaultImage();
    bool configFails = false; // the configuration read fails while the module answers otherwise
    int settingWrites = 0;    // settings written
    // Index into the list given to one WriteSettings call. It stays set, so later calls fail at
    // the same place until a test resets it; an index past the end of the list fails nothing.
    std::optional<std::size_t> writeFailsAt; // the write of this setting fails (of one call)
    std::chrono::milliseconds delay{0};      // every answer takes this long
};

class FakeBus {
public:
    static constexpr uint32_t kTimeout = 3;

    // Replaces the whole state, counters included, when the address is already there.
    void Add(uint8_t address, const FakeModuleState& state = {}) {
        std::lock_guard<std::mutex> lock(mutex_);
        modules_[address] = state;
    }
    // Returns a copy taken under the lock. An address not yet added gets a default module here,
    // which answers from then on.
    FakeModuleState Get(uint8_t address) {
        std::lock_guard<std::mutex> lock(mutex_);
        return modules_[address];
    }
    // Runs the edit under the lock, so a port call sees all of its changes or none. The edit must
    // not call the bus again: the mutex is not recursive.
    template <typename Edit> void Change(uint8_t address, Edit change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(modules_[address]);
    }
    void SetOpenCode(uint32_t code) {
        std::lock_guard<std::mutex> lock(mutex_);
        openCode_ = code;
    }
    // Counts attempts, also those that fail with the open code.
    int Opens() {
        std::lock_guard<std::mutex> lock(mutex_);
        return opens_;
    }

    std::unique_ptr<bridge::BusPort> MakePort();

private:
    friend class FakePort;
    std::mutex mutex_;
    std::map<uint8_t, FakeModuleState> modules_;
    uint32_t openCode_ = 0;
    int opens_ = 0;
};

class FakePort : public bridge::BusPort {
public:
    explicit FakePort(FakeBus& bus) : bus_(bus) {}

    links::Result Open() override {
        std::lock_guard<std::mutex> lock(bus_.mutex_);
        ++bus_.opens_;
        return Outcome(bus_.openCode_);
    }
    void Close() override {}

    links::Result ReadIdent(uint8_t address, std::string& ident) override {
        return Answer(address, [&](FakeModuleState& m) {
            ++m.identReads;
            ident = "FAKE" + std::to_string(address);
        });
    }
    links::Result ReadConfiguration(uint8_t address, data::ConfigImage& image) override {
        return Answer(address, [&](FakeModuleState& m) {
            image = m.config;
            // The image is filled even when the read fails, so a caller has to go by the result.
            return m.configFails ? FakeBus::kTimeout : 0;
        });
    }
    links::Result ReadFrequency(uint8_t address, bridge::FrequencySample& sample) override {
        return Answer(address, [&](FakeModuleState& m) { sample = m.frequency; });
    }
    links::Result ReadInputs(uint8_t address, uint8_t& inputs) override {
        return Answer(address, [&](FakeModuleState& m) { inputs = m.inputs; });
    }
    links::Result ReadStatus(uint8_t address, uint32_t& status) override {
        return Answer(address, [&](FakeModuleState& m) { status = m.status; });
    }
    links::Result WriteOutputs(uint8_t address, uint8_t outputs) override {
        return Answer(address, [&](FakeModuleState& m) { m.outputsWritten = outputs; });
    }
    links::Result ClearStatus(uint8_t address) override {
        return Answer(address, [&](FakeModuleState& m) {
            ++m.clears;
            m.status = 0;
        });
    }

    bridge::SettingsWrite
    WriteSettings(uint8_t address, const data::ConfigImage& image,
                  const std::vector<const config::model::Setting*>& settings) override {
        bridge::SettingsWrite result;
        // The return type is spelled out because the two returns differ in type, uint32_t and int,
        // and deduction would not compile.
        result.call = Answer(address, [&](FakeModuleState& m) -> uint32_t {
            for (std::size_t i = 0; i < settings.size(); ++i) {
                if (m.writeFailsAt == i) {
                    // What came before the failure stays written: with writeFailsAt 2 and five
                    // settings, 0 and 1 are stored and written is 2.
                    result.written = i;
                    return FakeBus::kTimeout;
                }
                settings[i]->set(m.config, settings[i]->get(image));
                ++m.settingWrites;
            }
            result.written = settings.size();
            return 0;
        });
        return result;
    }

private:
    static links::Result Outcome(uint32_t code) {
        return code == 0 ? links::Result{}
                         : links::Result{code, "fake text " + std::to_string(code)};
    }

    // A missing or silent module fails before the delay and before the lambda, so no counter
    // moves. The delay passes with the mutex held: Get and Change wait for an answer in progress.
    template <typename Use> links::Result Answer(uint8_t address, Use use) {
        std::lock_guard<std::mutex> lock(bus_.mutex_);
        const auto it = bus_.modules_.find(address);
        if (it == bus_.modules_.end() || it->second.silent) {
            return Outcome(FakeBus::kTimeout);
        }
        std::this_thread::sleep_for(it->second.delay);
        // Lambdas without a return value count as success; the others return a code, where 0 is
        // success.
        if constexpr (std::is_same_v<decltype(use(it->second)), void>) {
            use(it->second);
            return {};
        } else {
            return Outcome(use(it->second));
        }
    }

    FakeBus& bus_;
};

// Defined down here because make_unique needs the complete FakePort.
inline std::unique_ptr<bridge::BusPort> FakeBus::MakePort() {
    return std::make_unique<FakePort>(*this);
}
