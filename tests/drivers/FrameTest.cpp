#include "drivers/core/Frame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace drivers;

namespace {

TEST(Crc16Modbus, MatchesTheStandardCheckValue) {
    const uint8_t text[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc16Modbus(text, sizeof text), 0x4B37);
}

TEST(FrameCodec, RequestRoundTripAndLayout) {
    RequestFrame request;
    request.address = 0x5A; // the answer's start byte inside a request changes nothing
    request.sequence = 0xFF;
    request.command = 103;
    request.index = 7;
    request.d = {0, 63, 63, 0xA5, 0xA5};
    const RequestBytes bytes = EncodeRequest(request);
    EXPECT_EQ(bytes[0], kRequestStart);
    EXPECT_EQ(bytes[3], 103);
    EXPECT_EQ(bytes[9], 0xA5);
    const uint16_t crc = Crc16Modbus(bytes.data(), 10);
    EXPECT_EQ(bytes[10], crc & 0xFF); // low byte first
    EXPECT_EQ(bytes[11], crc >> 8);

    RequestFrame decoded;
    ASSERT_EQ(DecodeRequest(bytes.data(), bytes.size(), decoded), FrameError::None);
    EXPECT_EQ(decoded.address, request.address);
    EXPECT_EQ(decoded.sequence, request.sequence);
    EXPECT_EQ(decoded.command, request.command);
    EXPECT_EQ(decoded.index, request.index);
    EXPECT_EQ(decoded.d, request.d);
}

TEST(FrameCodec, AnswerRoundTripAndLayout) {
    AnswerFrame answer;
    answer.address = 1;
    answer.sequence = 200;
    answer.status = kModuleBadIndex;
    answer.d = {9, 8, 7, 6, 5};
    const AnswerBytes bytes = EncodeAnswer(answer);
    EXPECT_EQ(bytes[0], kAnswerStart);
    EXPECT_EQ(bytes[3], kModuleBadIndex);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[8], 5);

    AnswerFrame decoded;
    ASSERT_EQ(DecodeAnswer(bytes.data(), bytes.size(), 1, 200, decoded), FrameError::None);
    EXPECT_EQ(decoded.status, kModuleBadIndex);
    EXPECT_EQ(decoded.d, answer.d);
}

TEST(FrameCodec, AnswerRejections) {
    AnswerFrame answer;
    answer.address = 4;
    answer.sequence = 17;
    const AnswerBytes good = EncodeAnswer(answer);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t address;
        uint8_t sequence;
        FrameError expected;
    };
    std::vector<uint8_t> badStart(good.begin(), good.end());
    badStart[0] = kRequestStart;
    std::vector<uint8_t> badCrc(good.begin(), good.end());
    badCrc[10] ^= 0x80;
    std::vector<uint8_t> badData(good.begin(), good.end());
    badData[5] ^= 0x01;
    const std::vector<Case> cases = {
        {"empty", {}, 4, 17, FrameError::Short},
        {"one byte short", {good.begin(), good.end() - 1}, 4, 17, FrameError::Short},
        {"wrong start byte", badStart, 4, 17, FrameError::BadStart},
        {"bad CRC byte", badCrc, 4, 17, FrameError::BadCrc},
        {"data changed", badData, 4, 17, FrameError::BadCrc},
        {"other module", {good.begin(), good.end()}, 5, 17, FrameError::WrongAddress},
        {"other request", {good.begin(), good.end()}, 4, 18, FrameError::WrongSequence},
    };
    for (const Case& c : cases) {
        AnswerFrame out;
        out.status = 0xEE;
        EXPECT_EQ(DecodeAnswer(c.bytes.data(), c.bytes.size(), c.address, c.sequence, out),
                  c.expected)
            << c.name;
        EXPECT_EQ(out.status, 0xEE) << c.name << ": a rejected answer must leave out alone";
    }
}

TEST(FrameCodec, TellsALateAnswerFromADamagedOne) {
    AnswerFrame answer;
    answer.address = 4;
    answer.sequence = 10;
    const AnswerBytes good = EncodeAnswer(answer);
    std::vector<uint8_t> badCrc(good.begin(), good.end());
    badCrc[6] ^= 0x01;
    answer.address = 9;
    const AnswerBytes otherModule = EncodeAnswer(answer);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint8_t requestSequence;
        bool earlier;
    };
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
        EXPECT_EQ(IsEarlierAnswer(c.bytes.data(), c.bytes.size(), c.requestSequence), c.earlier)
            << c.name;
    }
}

TEST(FrameCodec, RequestRejections) {
    const RequestBytes good = EncodeRequest(RequestFrame{});
    RequestFrame out;
    EXPECT_EQ(DecodeRequest(good.data(), good.size() - 1, out), FrameError::Short);
    EXPECT_EQ(DecodeRequest(nullptr, 0, out), FrameError::Short);
    RequestBytes badStart = good;
    badStart[0] = kAnswerStart;
    EXPECT_EQ(DecodeRequest(badStart.data(), badStart.size(), out), FrameError::BadStart);
    RequestBytes badCrc = good;
    badCrc[6] ^= 0x40;
    EXPECT_EQ(DecodeRequest(badCrc.data(), badCrc.size(), out), FrameError::BadCrc);
}

} // namespace
