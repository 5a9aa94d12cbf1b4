#pragma once
// Frames of the wire protocol between our drivers and a module, the same on a serial line and,
// one frame per datagram, over UDP. CRC-16/MODBUS over all bytes before it, low byte first.
//
//   request, 12 bytes: A5 address sequence command index D0 D1 D2 D3 D4 crcLo crcHi
//   answer,  11 bytes: 5A address sequence status D0 D1 D2 D3 D4 crcLo crcHi

#include <array>
#include <cstddef>
#include <cstdint>

namespace protocol {

inline constexpr uint8_t kRequestStart = 0xA5;
inline constexpr uint8_t kAnswerStart = 0x5A;
inline constexpr std::size_t kRequestSize = 12;
inline constexpr std::size_t kAnswerSize = 11;

// Module status in an answer.
enum : uint8_t {
    kModuleDone = 0,
    kModuleUnknownCommand = 1,
    kModuleBadIndex = 2,
    kModuleValueRefused = 3,
};

struct RequestFrame {
    uint8_t address = 0;
    uint8_t sequence = 0;
    uint8_t command = 0;
    uint8_t index = 0;
    std::array<uint8_t, 5> d{}; // D0-D4
};

struct AnswerFrame {
    uint8_t address = 0;
    uint8_t sequence = 0;
    uint8_t status = 0;
    std::array<uint8_t, 5> d{}; // D0-D4
};

using RequestBytes = std::array<uint8_t, kRequestSize>;
using AnswerBytes = std::array<uint8_t, kAnswerSize>;

uint16_t Crc16Modbus(const uint8_t* data, std::size_t size);

RequestBytes EncodeRequest(const RequestFrame& frame);
AnswerBytes EncodeAnswer(const AnswerFrame& frame);

enum class FrameError {
    None,
    Short,         // fewer bytes than a frame (more are ignored by the caller's framing)
    BadStart,      // wrong start byte
    BadCrc,        // CRC does not match
    WrongAddress,  // answer from another module address
    WrongSequence, // answer to another request
};

// Decodes an answer and checks it belongs to the request with this address and sequence.
FrameError DecodeAnswer(const uint8_t* bytes, std::size_t size, uint8_t address, uint8_t sequence,
                        AnswerFrame& out);

// True for a well-formed answer (start byte and CRC right) whose sequence number lies behind the
// request's, within half the number range: an answer to an earlier request of the link that came
// late. Discarding it is routine, not a sign of damage. A sequence number ahead of the request's
// was never sent, so an answer carrying one is wrong, not late.
bool IsEarlierAnswer(const uint8_t* bytes, std::size_t size, uint8_t sequence);

// Decodes a request (start byte and CRC checked); for the module side.
FrameError DecodeRequest(const uint8_t* bytes, std::size_t size, RequestFrame& out);

} // namespace protocol
