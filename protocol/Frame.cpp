/*
 * Builds and checks the fixed-size request and answer frames, each a start byte, header bytes,
 * data and a closing CRC. Encoders fill the fields and then seal the frame, as the CRC covers
 * everything before it. Decoders check length, start byte and CRC before they trust any field.
 * Both sides share one table-driven CRC whose tables are computed at compile time.
 */
#include "protocol/Frame.h"

#include <array>

namespace protocol {

namespace {

// The CRC of every byte value, and of every byte value followed by a zero byte. The CRC is
// linear, so two bytes' steps come down to two look-ups that do not wait for each other: a
// frame costs one short step per two bytes rather than sixteen shifts, and every exchange
// computes two.
constexpr uint16_t CrcOfByte(unsigned value) {
    auto crc = static_cast<uint16_t>(value);
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                        : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

struct CrcTables {
    std::array<uint16_t, 256> one{}; // a byte
    std::array<uint16_t, 256> two{}; // a byte and then a zero byte
};

constexpr CrcTables MakeCrcTables() {
    CrcTables tables;
    for (unsigned value = 0; value < 256; ++value) {
        tables.one[value] = CrcOfByte(value);
    }
    for (unsigned value = 0; value < 256; ++value) {
        const uint16_t first = tables.one[value];
        // Feeding a zero byte to a CRC shifts it down by eight and mixes in the entry of its low
        // byte; here that step is applied to the first byte's CRC.
        tables.two[value] = static_cast<uint16_t>((first >> 8) ^ tables.one[first & 0xFF]);
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();

// The CRC goes low byte first: 0x1234 is stored as 34 12. The size includes these two bytes and
// must be at least 2.
void PutCrc(uint8_t* frame, std::size_t sizeWithCrc) {
    const uint16_t crc = Crc16Modbus(frame, sizeWithCrc - 2);
    frame[sizeWithCrc - 2] = static_cast<uint8_t>(crc & 0xFF);
    frame[sizeWithCrc - 1] = static_cast<uint8_t>(crc >> 8);
}

bool CrcMatches(const uint8_t* frame, std::size_t sizeWithCrc) {
    const uint16_t crc = Crc16Modbus(frame, sizeWithCrc - 2);
    return frame[sizeWithCrc - 2] == (crc & 0xFF) && frame[sizeWithCrc - 1] == (crc >> 8);
}

} // namespace

uint16_t Crc16Modbus(const uint8_t* data, std::size_t size) {
    uint16_t crc = 0xFFFF;
    std::size_t i = 0;
    for (; i + 2 <= size; i += 2) {
        // The first byte meets the low half of the CRC and the second the high half. The low half
        // still has a byte to pass after it, so it uses the table with the extra zero byte.
        const auto both = static_cast<uint16_t>(crc ^ data[i] ^ (data[i + 1] << 8));
        crc = static_cast<uint16_t>(kCrc.two[both & 0xFF] ^ kCrc.one[both >> 8]);
    }
    // An odd length leaves one last byte, taken with the ordinary single-byte step.
    if (i < size) {
        crc = static_cast<uint16_t>((crc >> 8) ^ kCrc.one[(crc ^ data[i]) & 0xFF]);
    }
    return crc;
}

RequestBytes EncodeRequest(const RequestFrame& frame) {
    RequestBytes bytes{};
    bytes[0] = kRequestStart;
    bytes[1] = frame.address;
    bytes[2] = frame.sequence;
    bytes[3] = frame.command;
    bytes[4] = frame.index;
    for (std::size_t i = 0; i < frame.d.size(); ++i) {
        bytes[5 + i] = frame.d[i];
    }
    PutCrc(bytes.data(), bytes.size());
    return bytes;
}

AnswerBytes EncodeAnswer(const AnswerFrame& frame) {
    AnswerBytes bytes{};
    bytes[0] = kAnswerStart;
    bytes[1] = frame.address;
    bytes[2] = frame.sequence;
    bytes[3] = frame.status;
    for (std::size_t i = 0; i < frame.d.size(); ++i) {
        bytes[4 + i] = frame.d[i];
    }
    PutCrc(bytes.data(), bytes.size());
    return bytes;
}

// The CRC is checked before address and sequence, so a damaged frame is reported as BadCrc, not as
// someone else's answer. The output is written only on success, and bytes past the frame are
// ignored.
FrameError DecodeAnswer(const uint8_t* bytes, std::size_t size, uint8_t address, uint8_t sequence,
                        AnswerFrame& out) {
    if (bytes == nullptr || size < kAnswerSize) {
        return FrameError::Short;
    }
    if (bytes[0] != kAnswerStart) {
        return FrameError::BadStart;
    }
    if (!CrcMatches(bytes, kAnswerSize)) {
        return FrameError::BadCrc;
    }
    if (bytes[1] != address) {
        return FrameError::WrongAddress;
    }
    if (bytes[2] != sequence) {
        return FrameError::WrongSequence;
    }
    AnswerFrame frame;
    frame.address = bytes[1];
    frame.sequence = bytes[2];
    frame.status = bytes[3];
    for (std::size_t i = 0; i < frame.d.size(); ++i) {
        frame.d[i] = bytes[4 + i];
    }
    out = frame;
    return FrameError::None;
}

bool IsEarlierAnswer(const uint8_t* bytes, std::size_t size, uint8_t sequence) {
    if (bytes == nullptr || size < kAnswerSize || bytes[0] != kAnswerStart ||
        !CrcMatches(bytes, kAnswerSize)) {
        return false;
    }
    // The distance is taken modulo 256 so that it survives the counter's wrap: with sequence 2, an
    // answer numbered 250 is 8 behind and counts as earlier. Distance 0 is the current request,
    // and 128 or more is taken as ahead.
    const uint8_t behind = static_cast<uint8_t>(sequence - bytes[2]);
    return behind >= 1 && behind < 128;
}

// Works as DecodeAnswer does, but accepts any address and sequence and hands them to the caller in
// the frame.
FrameError DecodeRequest(const uint8_t* bytes, std::size_t size, RequestFrame& out) {
    if (bytes == nullptr || size < kRequestSize) {
        return FrameError::Short;
    }
    if (bytes[0] != kRequestStart) {
        return FrameError::BadStart;
    }
    if (!CrcMatches(bytes, kRequestSize)) {
        return FrameError::BadCrc;
    }
    RequestFrame frame;
    frame.address = bytes[1];
    frame.sequence = bytes[2];
    frame.command = bytes[3];
    frame.index = bytes[4];
    for (std::size_t i = 0; i < frame.d.size(); ++i) {
        frame.d[i] = bytes[5 + i];
    }
    out = frame;
    return FrameError::None;
}

} // namespace protocol
