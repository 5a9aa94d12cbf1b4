/*
 * Holds the table that ties each setting to its registers, limits and image field, with the
 * look-ups built on it. Callers get a row from Settings() or FindSetting() and move values through
 * its get and set pointers, while RegistersOf walks the rows to lay an image out as register
 * bytes. The lambdas capture nothing, which is what lets them convert to plain function pointers.
 * The table is constant and has static storage, so pointers to its rows stay valid.
 */
#include "config/model/Settings.h"

#include "config/model/BaudTable.h"

namespace config::model {
namespace {

constexpr uint32_t kByteMax = 0xFF;
// Bounds of k1 and k2 in the dialogs; their two registers can hold up to 65535.
constexpr uint32_t kFactorLow = 1;
constexpr uint32_t kFactorHigh = 1000;
// The registers hold 24 bits, but the window accepts only up to 2^23 - 1.
constexpr uint32_t kLimitHigh = 8388607;
// Wider than kLimitHigh on purpose of the held values: 0x800000 fits the registers and is read in
// full, yet Accepts refuses it.
constexpr uint32_t kLimitBits = 0xFFFFFF;
constexpr uint32_t kChannelBits = 0xFF;
constexpr uint32_t kWordMax = 0xFFFF;
// A one-bit choice: the module reads bit 0 of its register.
constexpr uint32_t kChoiceBit = 0x01;

// A mask's channel bits 0-7 have a register; bits 8-31 stay as they were.
void SetChannels(uint32_t& mask, uint32_t value) {
    // For example, a mask of 0x1234 given 0xFF becomes 0x12FF.
    mask = (mask & ~kChannelBits) | (value & kChannelBits);
}

// The output number is a template parameter because a lambda that captured it could not become a
// function pointer. Output 2 lands on register 8 + 2 * 8 = 24.
template <int I> constexpr Setting OutputFunction(const char* name) {
    return {name,
            static_cast<uint8_t>(kRegOutFunction0 + I * kOutputBlockStride),
            1,
            ByteOrder::LeastSignificantFirst,
            0,
            1,
            kChoiceBit,
            [](const data::ConfigImage& image) -> uint32_t { return image.OutFunction[I]; },
            [](data::ConfigImage& image, uint32_t value) {
                // The whole byte is stored, and usedBits narrows comparisons to bit 0: Same treats
                // 0x03 and 0x01 as equal.
                image.OutFunction[I] = static_cast<uint8_t>(value);
            }};
}

// Three registers per limit, 21-23 for output 1. The getter cuts the field to 24 bits but the
// setter stores its argument uncut, so the caller must pass no more than 24 bits.
template <int I> constexpr Setting ActivationLimit(const char* name) {
    return {
        name,
        static_cast<uint8_t>(kRegActLimit0 + I * kOutputBlockStride),
        3,
        ByteOrder::LeastSignificantFirst,
        0,
        kLimitHigh,
        kLimitBits,
        [](const data::ConfigImage& image) -> uint32_t { return image.ActLimit[I] & kLimitBits; },
        [](data::ConfigImage& image, uint32_t value) { image.ActLimit[I] = value; }};
}

// Works like ActivationLimit, on the three registers just below it: output 2 has 26-28 here and
// 29-31 there.
template <int I> constexpr Setting DeactivationLimit(const char* name) {
    return {
        name,
        static_cast<uint8_t>(kRegDeactLimit0 + I * kOutputBlockStride),
        3,
        ByteOrder::LeastSignificantFirst,
        0,
        kLimitHigh,
        kLimitBits,
        [](const data::ConfigImage& image) -> uint32_t { return image.DeactLimit[I] & kLimitBits; },
        [](data::ConfigImage& image, uint32_t value) { image.DeactLimit[I] = value; }};
}

// Row order fixes both the order of profile lines and the index into ProfileValues. The number of
// rows must equal kSettingCount: an extra row does not compile, while a missing one would leave an
// entry with a null name and null function pointers.
const std::array<Setting, kSettingCount> kSettings = {{
    {"address", kRegAddress, 1, ByteOrder::LeastSignificantFirst, 0, kByteMax, kByteMax,
     [](const data::ConfigImage& image) -> uint32_t { return image.Address; },
     [](data::ConfigImage& image, uint32_t value) { image.Address = static_cast<uint8_t>(value); }},
    // The baud index, not the rate: the register holds the index.
    {"baud", kRegBaudIndex, 1, ByteOrder::LeastSignificantFirst, 0, kBaudIndexCount - 1u, kByteMax,
     [](const data::ConfigImage& image) -> uint32_t { return image.BaudIndex; },
     [](data::ConfigImage& image, uint32_t value) {
         // The used bits cover the full byte although the upper bound is the table's last index,
         // so an index past the table can be held and compared but is not Writable.
         image.BaudIndex = static_cast<uint8_t>(value);
     }},
    // Bit 0 set: 0 - 1 kHz; the whole byte is transferred, the module acts on bit 0 only.
    {"frequency_range", kRegFreqRange, 1, ByteOrder::LeastSignificantFirst, 0, 1, kChoiceBit,
     [](const data::ConfigImage& image) -> uint32_t { return image.FreqRange; },
     [](data::ConfigImage& image, uint32_t value) {
         // Bits 1-7 are kept as read; InUse drops them, so 0xFE counts as 0.
         image.FreqRange = static_cast<uint8_t>(value);
     }},
    {"k1", kRegK1, 2, ByteOrder::LeastSignificantFirst, kFactorLow, kFactorHigh, kWordMax,
     [](const data::ConfigImage& image) -> uint32_t { return image.K1; },
     [](data::ConfigImage& image, uint32_t value) { image.K1 = static_cast<uint16_t>(value); }},
    {"k2", kRegK2, 2, ByteOrder::LeastSignificantFirst, kFactorLow, kFactorHigh, kWordMax,
     [](const data::ConfigImage& image) -> uint32_t { return image.K2; },
     [](data::ConfigImage& image, uint32_t value) { image.K2 = static_cast<uint16_t>(value); }},
    OutputFunction<0>("dout0_function"),
    OutputFunction<1>("dout1_function"),
    OutputFunction<2>("dout2_function"),
    ActivationLimit<0>("dout0_activation"),
    DeactivationLimit<0>("dout0_deactivation"),
    ActivationLimit<1>("dout1_activation"),
    DeactivationLimit<1>("dout1_deactivation"),
    ActivationLimit<2>("dout2_activation"),
    DeactivationLimit<2>("dout2_deactivation"),
    {"din_negation", kRegDinNegation, 1, ByteOrder::LeastSignificantFirst, 0, kChannelBits,
     kChannelBits,
     [](const data::ConfigImage& image) -> uint32_t { return image.DinNegation & kChannelBits; },
     [](data::ConfigImage& image, uint32_t value) { SetChannels(image.DinNegation, value); }},
    {"dout_negation", kRegDoutNegation, 1, ByteOrder::LeastSignificantFirst, 0, kChannelBits,
     kChannelBits,
     [](const data::ConfigImage& image) -> uint32_t { return image.DoutNegation & kChannelBits; },
     [](data::ConfigImage& image, uint32_t value) { SetChannels(image.DoutNegation, value); }},
    {"dout_initial", kRegDoutInitial, 1, ByteOrder::LeastSignificantFirst, 0, kChannelBits,
     kChannelBits,
     [](const data::ConfigImage& image) -> uint32_t { return image.DoutInitial & kChannelBits; },
     [](data::ConfigImage& image, uint32_t value) { SetChannels(image.DoutInitial, value); }},
}};

} // namespace

// ParseProfile subtracts the start of this array from FindSetting's result, so both must refer to
// the same object.
const std::array<Setting, kSettingCount>& Settings() {
    return kSettings;
}

const Setting* FindSetting(std::string_view name) {
    for (const Setting& setting : kSettings) {
        // The string_view on the left makes this a comparison of characters, not of pointers. Case
        // matters.
        if (name == setting.name) {
            return &setting;
        }
    }
    return nullptr;
}

RegisterFile RegistersOf(const data::ConfigImage& image) {
    RegisterFile registers{};
    for (const Setting& setting : kSettings) {
        const uint32_t value = setting.get(image);
        for (uint8_t byte = 0; byte < setting.width; ++byte) {
            // With k1 = 1000 (0x03E8), register 2 gets 0xE8 and register 3 gets 0x03. The rows
            // share no register, so their order has no effect here, and a new row must stay clear
            // of the others and below kRegisterCount.
            registers[setting.Register(byte)] = setting.Byte(value, byte);
        }
    }
    return registers;
}

} // namespace config::model
