/*
 * Checks the frame codec and its CRC by encoding frames, altering single bytes and decoding the
 * result. The round-trip tests pin the byte positions as well as the values, so an encoder and
 * decoder that changed the layout together would still fail. The rejection tests start from a good
 * frame and spoil one thing at a time, which ties each error to its cause. The last group of
 * answer cases covers how an intact answer to an earlier request is told apart from a damaged one.
 */
#include "protocol/Frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The standard check value and frames of both lengths: the bytes go two at a time, an odd last
// one alone.
TEST(Crc16Modbus, MatchesTheStandardCheckValueAndKnownFrames) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint16_t crc;
    };
    const Case cases[] = {
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
        {{0xA5, 0x01, 0xE8, 0x66, 0x00, 0x00, 0x3F, 0x3F, 0x00, 0x00}, 0xF55E}, // a request
        {{0x5A, 0x01, 0xE8, 0x00, 0x00, 0x3F, 0x3F, 0x01, 0x00}, 0x191C},       // its answer
        {{0x00}, 0x40BF},
        {{}, 0xFFFF},
    };
    for (const Case& c : cases) {
        // The length printed on failure tells which case broke. The empty case expects 0xFFFF, the
        // CRC's starting value, since no byte is mixed in.
        EXPECT_EQ(protocol::Crc16Modbus(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
    }
}

TEST(FrameCodec, RequestRoundTripAndLayout) {
    protocol::RequestFrame request;
    request.address = 0x5A; // the answer's start byte inside a request changes nothing
    request.sequence = 0xFF;
    request.command = 103;
    request.index = 7;
    // 0xA5 also opens the sample request in the CRC test, so here it stands as plain data at the
    // end of the frame, next to the CRC.
    request.d = {0, 63, 63, 0xA5, 0xA5};
    const protocol::RequestBytes bytes = protocol::EncodeRequest(request);
    EXPECT_EQ(bytes[0], protocol::kRequestStart);
    EXPECT_EQ(bytes[3], 103);
    // Byte 9 is d[4]: the five data bytes fill 5 to 9, after the index in byte 4.
    EXPECT_EQ(bytes[9], 0xA5);
    // The CRC covers the ten bytes before it, start byte included.
    const uint16_t crc = protocol::Crc16Modbus(bytes.data(), 10);
    EXPECT_EQ(bytes[10], crc & 0xFF); // low byte first
    EXPECT_EQ(bytes[11], crc >> 8);

    protocol::RequestFrame decoded;
    ASSERT_EQ(protocol::DecodeRequest(bytes.data(), bytes.size(), decoded),
              protocol::FrameError::None);
    EXPECT_EQ(decoded.address, request.address);
    EXPECT_EQ(decoded.sequence, request.sequence);
    EXPECT_EQ(decoded.command, request.command);
    EXPECT_EQ(decoded.index, request.index);
    EXPECT_EQ(decoded.d, request.d);
}

TEST(FrameCodec, AnswerRoundTripAndLayout) {
    protocol::AnswerFrame answer;
    answer.address = 1;
    answer.sequence = 200;
    answer.status = protocol::kModuleBadIndex;
    answer.d = {9, 8, 7, 6, 5};
    const protocol::AnswerBytes bytes = protocol::EncodeAnswer(answer);
    EXPECT_EQ(bytes[0], protocol::kAnswerStart);
    EXPECT_EQ(bytes[3], protocol::kModuleBadIndex);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[8], 5);

    protocol::AnswerFrame decoded;
    // The decoder is given the address and sequence number the caller waits for, 1 and 200, and
    // both must match those in the frame.
    ASSERT_EQ(protocol::DecodeAnswer(bytes.data(), bytes.size(), 1, 200, decoded),
              protocol::FrameError::None);
    EXPECT_EQ(decoded.status, protocol::kModuleBadIndex);
    EXPECT_EQ(decoded.d, answer.d);
}

TEST(FrameCodec, AnswerRejections) {
    protocol::AnswerFrame answer;
    answer.address = 4;
    answer.sequence = 17;
    const protocol::AnswerBytes good = protocol::EncodeAnswer(answer);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t address;
        uint8_t sequence;
        protocol::FrameError expected;
    };
    // The CRC is not recomputed after the start byte changes, so it no longer fits either;
    // expecting BadStart fixes the order of the checks, start byte before CRC.
    std::vector<uint8_t> badStart(good.begin(), good.end());
    badStart[0] = protocol::kRequestStart;
    std::vector<uint8_t> badCrc(good.begin(), good.end());
    // Byte 10 is the last of the frame, the high half of the CRC.
    badCrc[10] ^= 0x80;
    std::vector<uint8_t> badData(good.begin(), good.end());
    // Byte 5 is d[1]; the CRC stays as encoded and so no longer fits the data.
    badData[5] ^= 0x01;
    const std::vector<Case> cases = {
        {"empty", {}, 4, 17, protocol::FrameError::Short},
        {"one byte short", {good.begin(), good.end() - 1}, 4, 17, protocol::FrameError::Short},
        {"wrong start byte", badStart, 4, 17, protocol::FrameError::BadStart},
        {"bad CRC byte", badCrc, 4, 17, protocol::FrameError::BadCrc},
        {"data changed", badData, 4, 17, protocol::FrameError::BadCrc},
        {"other module", {good.begin(), good.end()}, 5, 17, protocol::FrameError::WrongAddress},
        {"other request", {good.begin(), good.end()}, 4, 18, protocol::FrameError::WrongSequence},
    };
    for (const Case& c : cases) {
        protocol::AnswerFrame out;
        // A marker the good frame does not carry, so a decoder that writes its output before it
        // has finished checking is caught.
        out.status = 0xEE;
        EXPECT_EQ(
            protocol::DecodeAnswer(c.bytes.data(), c.bytes.size(), c.address, c.sequence, out),
            c.expected)
            << c.name;
        EXPECT_EQ(out.status, 0xEE) << c.name << ": a rejected answer must leave out alone";
    }
}

TEST(FrameCodec, TellsALateAnswerFromADamagedOne) {
    protocol::AnswerFrame answer;
    answer.address = 4;
    answer.sequence = 10;
    const protocol::AnswerBytes good = protocol::EncodeAnswer(answer);
    std::vector<uint8_t> badCrc(good.begin(), good.end());
    // The sequence number is still 10, one before the request's 11, so only the failed CRC can
    // make this case false.
    badCrc[6] ^= 0x01;
    // Encoding again gives the other module's frame a valid CRC of its own.
    answer.address = 9;
    const protocol::AnswerBytes otherModule = protocol::EncodeAnswer(answer);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t requestSequence;
        bool earlier;
    };
    // The distance is the request's number minus the answer's, modulo 256, and 1 to 127 counts as
    // earlier: 137 - 10 = 127 does, 138 - 10 = 128 does not, and 9 - 10 wraps to 255 and does not.
    const std::vector<Case> cases = {
        {"the previous request's", {good.begin(), good.end()}, 11, true},
        {"127 requests back, across the wrap", {good.begin(), good.end()}, 137, true},
        {"another module's earlier answer", {otherModule.begin(), otherModule.end()}, 12, true},
        {"this request's own", {good.begin(), good.end()}, 10, false},
        {"a sequence number ahead, never sent", {good.begin(), good.end()}, 9, false},
        {"128 back is as likely ahead", {good.begin(), good.end()}, 138, false},
        {"damaged", badCrc, 11, false},
        {"cut short", {good.begin(), good.end() - 1}, 11, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocol::IsEarlierAnswer(c.bytes.data(), c.bytes.size(), c.requestSequence),
                  c.earlier)
            << c.name;
    }
}

TEST(FrameCodec, RequestRejections) {
    const protocol::RequestBytes good = protocol::EncodeRequest(protocol::RequestFrame{});
    protocol::RequestFrame out;
    EXPECT_EQ(protocol::DecodeRequest(good.data(), good.size() - 1, out),
              protocol::FrameError::Short);
    // The length has to be checked before the first byte is read, as there is no buffer here.
    EXPECT_EQ(protocol::DecodeRequest(nullptr, 0, out), protocol::FrameError::Short);
    protocol::RequestBytes badStart = good;
    badStart[0] = protocol::kAnswerStart;
    EXPECT_EQ(protocol::DecodeRequest(badStart.data(), badStart.size(), out),
              protocol::FrameError::BadStart);
    protocol::RequestBytes badCrc = good;
    // Byte 6 is data, so the stored CRC is left as it was and the mismatch comes from the content.
    badCrc[6] ^= 0x40;
    EXPECT_EQ(protocol::DecodeRequest(badCrc.data(), badCrc.size(), out),
              protocol::FrameError::BadCrc);
}

} // namespace
