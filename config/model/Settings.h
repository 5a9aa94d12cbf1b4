#pragma once
// The module's stored settings, each described once: its name in a profile, the registers that
// hold it, the values the dialogs accept for it, its default and how it is got from and put into
// a configuration image. The dialogs, the transfer plans, the simulator's factory registers and
// the command-line program all work from this table.

#include "config/model/RegisterMap.h"
#include "data/ProgramData.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace config::model {

// How a value wider than one byte is spread over its registers. The module knows one order.
enum class ByteOrder {
    LeastSignificantFirst, // bits 0-7 in the first (lowest) register
};

struct Setting {
    const char* name;      // profile name, such as "k1"
    uint8_t firstRegister; // register of bits 0-7
    uint8_t width;         // number of registers, 1-3
    ByteOrder byteOrder;
    uint32_t low;  // least value the dialogs accept
    uint32_t high; // greatest value the dialogs accept
    // The bits the module acts on; the rest of the registers' bits are held but mean nothing
    // (frequency_range and the output functions use bit 0 only).
    uint32_t usedBits;
    // The value the setting's registers hold for an image: the field cut to width bytes (for a
    // mask, its channel bits 0-7).
    uint32_t (*get)(const data::ConfigImage& image);
    // Stores a value read from the registers as a read stores it: the whole field, except that
    // a mask keeps its bits 8-31.
    void (*set)(data::ConfigImage& image, uint32_t value);

    uint8_t Register(uint8_t byte) const { return static_cast<uint8_t>(firstRegister + byte); }
    // The byte of the value that register firstRegister + byte holds.
    uint8_t Byte(uint32_t value, uint8_t byte) const {
        return static_cast<uint8_t>(value >> (8 * byte));
    }
    uint32_t Default() const { return get(data::DefaultImage()); }
    bool Accepts(uint32_t value) const { return value >= low && value <= high; }
    // Greatest value the registers can hold: a module may hold values no dialog writes.
    uint32_t HeldHigh() const { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1u; }
    // The part of a value the module acts on.
    uint32_t InUse(uint32_t value) const { return value & usedBits; }
    // Whether a load can write the value: what the module acts on lies in the dialogs' range.
    bool Writable(uint32_t value) const { return Accepts(InUse(value)); }
    // Two held values that differ only in bits the module does not use are the same setting.
    bool Same(uint32_t a, uint32_t b) const { return InUse(a) == InUse(b); }
};

inline constexpr std::size_t kSettingCount = 17;

// Every setting, in profile order: address, baud, frequency_range, k1, k2, dout0_function,
// dout1_function, dout2_function, dout0_activation, dout0_deactivation, dout1_activation,
// dout1_deactivation, dout2_activation, dout2_deactivation, din_negation, dout_negation,
// dout_initial.
const std::array<Setting, kSettingCount>& Settings();

// The setting of a profile name (exact match), or null.
const Setting* FindSetting(std::string_view name);

// The registers as the settings of an image fill them; registers that hold no setting are 0.
RegisterFile RegistersOf(const data::ConfigImage& image);

} // namespace config::model
