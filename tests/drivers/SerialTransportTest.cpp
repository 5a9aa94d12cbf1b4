/*
 * Checks the serial transport against a pseudo-terminal whose master end plays the module. In the
 * fixture tests a peer thread reads the request, works out its reply from those bytes and writes
 * it in timed chunks while the test thread is blocked in Exchange; the returned code and the
 * answer frame are then compared with what the script allows. The line must be opened and
 * configured before an exchange can run. The plain tests at the end need no peer: they check the
 * computed waits, the opening of devices and the mapping of errno values to codes and texts.
 */
#include "drivers/core/SerialTransport.h"
#include "drivers/core/DriverCodes.h"
#include "platform/Win1250.h"

#include "PeerThread.h"
#include "PseudoTerminal.h"
#include "TestFrames.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

using namespace drivers;
using namespace drivertest;

namespace {

// 600 Bd: the first byte is awaited 273 ms; 100 ms is the longest silence inside one answer.
const LineConfig kSlowLine{600, 100, 2};

// A script returns its chunks before the first one is written. A pause counts from the end of the
// previous write, and an empty list means silence.
struct Chunk {
    int pauseMsBefore;
    std::vector<uint8_t> bytes;
};
using Script = std::function<std::vector<Chunk>(const protocol::RequestBytes&)>;

// The sequence number is the same in each exchange, so a frame left over from one case would match
// the next request too. Dropping old input before sending is what keeps the cases apart.
protocol::RequestFrame SomeRequest() {
    protocol::RequestFrame request;
    request.address = 1;
    request.sequence = 0x5A; // the answer's start byte inside the echo must not confuse resync
    request.command = 102;
    request.d = {0, 63, 63, 0, 0};
    return request;
}

// Takes the half-open range from..to, so Slice(bytes, 1, 6) gives five bytes. It needs from <= to
// <= bytes.size(), which is not checked.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t from, std::size_t to) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(from),
            bytes.begin() + static_cast<std::ptrdiff_t>(to)};
}

class SerialTransportTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may use transport_
    // without a null check.
    void SetUp() override {
        ASSERT_EQ(SerialTransport::Open(pty_.SlavePath(), transport_), kOk);
        ASSERT_EQ(transport_->Configure(kSlowLine), kOk);
    }

    // Runs one exchange against a peer that plays the script after reading the request.
    uint32_t ExchangeWith(const Script& script, protocol::AnswerFrame& answer) {
        // The peer has to run beside Exchange, which blocks this thread until it has an answer or
        // gives up. If no request comes within 2 s, nothing is written and Exchange ends with its
        // own code.
        PeerThread peer([&] {
            if (pty_.ReadRequest(seenRequest_, 2000)) {
                for (const Chunk& chunk : script(seenRequest_)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(chunk.pauseMsBefore));
                    pty_.Write(chunk.bytes);
                }
            }
        });
        return transport_->Exchange(SomeRequest(), answer);
    }

    // Declared before transport_ and so destroyed after it: the transport closes its end while the
    // pseudo-terminal still exists.
    PseudoTerminal pty_;
    std::unique_ptr<Transport> transport_;
    protocol::RequestBytes seenRequest_{};
};

TEST_F(SerialTransportTest, SendsTheEncodedRequest) {
    protocol::AnswerFrame answer;
    ASSERT_EQ(ExchangeWith(
                  [](const protocol::RequestBytes& r) {
                      return std::vector<Chunk>{{0, AnswerTo(r)}};
                  },
                  answer),
              kOk);
    EXPECT_EQ(seenRequest_, protocol::EncodeRequest(SomeRequest()));
    EXPECT_EQ(answer.d, (std::array<uint8_t, 5>{0x10, 0x11, 0x12, 0x13, 0x14}));
}

TEST_F(SerialTransportTest, FindsTheAnswerAmongOtherBytes) {
    // The wrong frames with valid CRCs below carry 9s, so the data shows which frame was taken,
    // not just that one was.
    const AnswerShape right{0, {1, 2, 3, 4, 5}};
    struct Case {
        const char* name;
        Script script;
    };
    const std::vector<Case> cases = {
        {"garbage before the frame",
         [&](const protocol::RequestBytes& r) {
             // 0x5A stands in the garbage three times, the last time directly before the real
             // frame. A search that settles on the first one and never starts again would miss the
             // answer.
             return std::vector<Chunk>{{0, {0x00, 0x5A, 0xFF, 0x5A, 0x01, 0x5A}},
                                       {0, AnswerTo(r, right)}};
         }},
        {"a frame with a bad CRC, then a good one",
         [&](const protocol::RequestBytes& r) {
             // Both frames arrive in one write of 22 bytes, so what follows a rejected frame must
             // be kept and searched as well.
             return std::vector<Chunk>{
                 {0, Joined(WithBadCrc(AnswerTo(r, right)), AnswerTo(r, right))}};
         }},
        {"the echo of the request first",
         [&](const protocol::RequestBytes& r) {
             // Byte 2 of the echo is the sequence number 0x5A. An 11-byte candidate starting there
             // covers the last 10 echo bytes and the first byte of the real answer, so rejecting
             // it must not throw that byte away.
             return std::vector<Chunk>{{0, {r.begin(), r.end()}}, {0, AnswerTo(r, right)}};
         }},
        {"a late answer to an earlier request first",
         [&](const protocol::RequestBytes& r) {
             // The shift is added modulo 256: 0x5A + 0xFF gives 0x59, the number just before this
             // request's.
             AnswerShape late{0, {9, 9, 9, 9, 9}, static_cast<uint8_t>(-1)};
             return std::vector<Chunk>{{0, Joined(AnswerTo(r, late), AnswerTo(r, right))}};
         }},
        {"an answer from another module first",
         [&](const protocol::RequestBytes& r) {
             AnswerShape other{0, {9, 9, 9, 9, 9}, 0, 1};
             return std::vector<Chunk>{{0, Joined(AnswerTo(r, other), AnswerTo(r, right))}};
         }},
        {"the answer a few bytes at a time",
         [&](const protocol::RequestBytes& r) {
             const auto bytes = AnswerTo(r, right);
             // The 5 ms pauses are far below the 117 ms allowed between bytes on this line (16.7
             // ms for a byte plus 100 ms).
             return std::vector<Chunk>{
                 {0, Slice(bytes, 0, 1)}, {5, Slice(bytes, 1, 6)}, {5, Slice(bytes, 6, 11)}};
         }},
    };
    for (const Case& c : cases) {
        protocol::AnswerFrame answer;
        EXPECT_EQ(ExchangeWith(c.script, answer), kOk) << c.name;
        EXPECT_EQ(answer.d, right.d) << c.name;
    }
}

TEST_F(SerialTransportTest, FailsWithoutAGoodAnswer) {
    struct Case {
        const char* name;
        Script script;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"silence", [](const protocol::RequestBytes&) { return std::vector<Chunk>{}; }, kNoAnswer},
        {"only the echo",
         [](const protocol::RequestBytes& r) {
             // Twelve bytes do arrive here, yet hearing the own request back counts as silence,
             // not as a damaged answer.
             return std::vector<Chunk>{{0, {r.begin(), r.end()}}};
         },
         kNoAnswer},
        {"only a late answer to an earlier request",
         [](const protocol::RequestBytes& r) {
             const AnswerShape late{0, {9, 9, 9, 9, 9}, static_cast<uint8_t>(-2)};
             return std::vector<Chunk>{{0, AnswerTo(r, late)}};
         },
         kNoAnswer},
        {"this request's answer from another module",
         [](const protocol::RequestBytes& r) {
             // The sequence number fits but the address is 2 instead of 1. Unlike a late answer,
             // this is reported as broken.
             return std::vector<Chunk>{{0, AnswerTo(r, {0, {}, 0, 1})}};
         },
         kBrokenAnswer},
        {"only a bad-CRC answer",
         [](const protocol::RequestBytes& r) {
             return std::vector<Chunk>{{0, WithBadCrc(AnswerTo(r))}};
         },
         kBrokenAnswer},
        {"an answer broken by a silence longer than the timing value",
         [](const protocol::RequestBytes& r) {
             // The 200 ms gap exceeds the 117 ms wait for a next byte, so the exchange ends with 5
             // of 11 bytes received.
             const auto bytes = AnswerTo(r);
             return std::vector<Chunk>{{0, Slice(bytes, 0, 5)}, {200, Slice(bytes, 5, 11)}};
         },
         kBrokenAnswer},
    };
    for (const Case& c : cases) {
        protocol::AnswerFrame answer;
        // A marker value: a failed exchange must leave the caller's frame as it was.
        answer.status = 0xEE;
        EXPECT_EQ(ExchangeWith(c.script, answer), c.expected) << c.name;
        EXPECT_EQ(answer.status, 0xEE) << c.name;
    }
}

TEST_F(SerialTransportTest, DropsStaleInputBeforeTheRequest) {
    // A valid answer for the coming request that was already waiting: it must not be taken.
    const protocol::RequestBytes coming = protocol::EncodeRequest(SomeRequest());
    pty_.Write(AnswerTo(coming, {0, {7, 7, 7, 7, 7}}));
    // Without this wait the bytes might reach the slave side after the transport has cleared its
    // input, and the test would no longer check stale data.
    ASSERT_TRUE(pty_.WaitForSlaveInput(static_cast<int>(protocol::kAnswerSize), 1000));

    protocol::AnswerFrame answer;
    ASSERT_EQ(ExchangeWith(
                  [](const protocol::RequestBytes& r) {
                      return std::vector<Chunk>{{0, AnswerTo(r, {0, {1, 1, 1, 1, 1}})}};
                  },
                  answer),
              kOk);
    EXPECT_EQ(answer.d[0], 1);
}

TEST_F(SerialTransportTest, ReportsAVanishedDevice) {
    protocol::AnswerFrame answer;
    // Gone in the middle of an exchange, then gone before the next one.
    PeerThread peer([&] {
        // Hanging up after the request has been read ensures that the transport is already past
        // sending and waiting for its answer.
        if (pty_.ReadRequest(seenRequest_, 2000)) {
            pty_.CloseMaster();
        }
    });
    EXPECT_EQ(transport_->Exchange(SomeRequest(), answer), kDeviceLost);
    // The second exchange is to meet a line that is already gone, so the peer must be finished
    // first.
    peer.Join();
    EXPECT_EQ(transport_->Exchange(SomeRequest(), answer), kDeviceLost);
}

TEST_F(SerialTransportTest, RefusesLineSettingsItCannotKeep) {
    // A long silence limit, so that the pause below stays far inside it on a busy machine.
    ASSERT_EQ(transport_->Configure({600, 300, 2}), kOk);
    // Each refused call has one bad value: the mode, a zero timing value, an odd baud rate, a zero
    // baud rate. The differing codes show which check refused it.
    EXPECT_EQ(transport_->Configure({9600, 13, 1}), kModeNotSupported);
    EXPECT_EQ(transport_->Configure({9600, 0, 2}), kBadTiming);
    EXPECT_EQ(transport_->Configure({12345, 13, 2}), kBaudNotSupported);
    EXPECT_EQ(transport_->Configure({0, 13, 2}), kBaudNotSupported);
    // The line still holds: an answer split by a pause far past a refused setting's 13 ms is
    // still accepted.
    protocol::AnswerFrame answer;
    EXPECT_EQ(
        ExchangeWith(
            [](const protocol::RequestBytes& r) {
                const auto bytes = AnswerTo(r);
                // With 300 ms in force a byte may take about 317 ms, so the 100 ms pause passes.
                // Had 9600 Bd and 13 ms been taken over, the limit would be about 14 ms and the
                // answer broken.
                return std::vector<Chunk>{{0, Slice(bytes, 0, 3)}, {100, Slice(bytes, 3, 11)}};
            },
            answer),
        kOk);
}

TEST(SerialWaits, FirstByteByTheLinesOwnTimeAndTheMarginItNeeds) {
    using std::chrono::microseconds;
    struct Case {
        uint32_t baud;
        uint32_t timingMs;
        std::chrono::milliseconds converter;
        microseconds firstByte; // request and one byte, turnaround, margin
        microseconds nextByte;  // one byte, the timing value, what the converter holds back
    };
    // A byte takes 10 bits on the line and fractions of a microsecond round up: at 115200 Bd 13
    // bytes take 1128.5 us, expected as 1129. The 13 bytes are the 12 of the request and the first
    // of the answer.
    const Case cases[] = {
        // 13 bytes, 5 ms, 3 bytes + 1 ms
        {600, 100, {}, microseconds(216667 + 5000 + 50000 + 1000), microseconds(16667 + 100000)},
        {9600, 13, {}, microseconds(13542 + 5000 + 3125 + 1000), microseconds(1042 + 13000)},
        {115200, 5, {}, microseconds(1129 + 5000 + 261 + 1000), microseconds(87 + 5000)},
        // A converter's latency timer adds to both.
        {9600, 13, std::chrono::milliseconds(16), microseconds(13542 + 5000 + 3125 + 1000 + 16000),
         microseconds(1042 + 13000 + 16000)},
        {9600, 13, std::chrono::milliseconds(1), microseconds(13542 + 5000 + 3125 + 1000 + 1000),
         microseconds(1042 + 13000 + 1000)},
    };
    for (const Case& c : cases) {
        const SerialWaits waits = SerialWaitsFor(c.baud, c.timingMs, c.converter);
        EXPECT_EQ(waits.firstByte, c.firstByte)
            << c.baud << " Bd, " << c.converter.count() << " ms";
        EXPECT_EQ(waits.nextByte, c.nextByte) << c.baud << " Bd, " << c.converter.count() << " ms";
        // An answer has 11 bytes: one first byte and ten next ones. At 600 Bd with 100 ms that
        // makes 272667 + 10 * 116667 = 1439337 us, about 1.44 s.
        EXPECT_EQ(waits.longest, c.firstByte + 10 * c.nextByte) << c.baud << " Bd";
    }
}

TEST(SerialLineOpen, DeviceErrorsBecomeDriverCodes) {
    std::unique_ptr<Transport> transport;
    EXPECT_EQ(SerialTransport::Open("/nonexistent/ttyS99", transport), kNoSuchDevice);

    // mkstemp writes the chosen name over the X characters, so this must be a writable array; Open
    // and unlink then use the finished path.
    char file[] = "/tmp/rt417-not-a-tty-XXXXXX";
    platform::FileDescriptor regular(::mkstemp(file));
    EXPECT_EQ(SerialTransport::Open(file, transport), kNotSerialLine);
    ::unlink(file);

    PseudoTerminal pty;
    std::unique_ptr<Transport> first;
    ASSERT_EQ(SerialTransport::Open(pty.SlavePath(), first), kOk);
    EXPECT_TRUE(pty.Exclusive());
    EXPECT_EQ(SerialTransport::Open(pty.SlavePath(), transport), kDeviceBusy);
    // Three failed opens have been given this pointer by now, and none may leave a transport in
    // it.
    EXPECT_EQ(transport, nullptr);
    // Closed, the line is free again although another process still has it open.
    first.reset();
    // The exclusive flag belongs to the terminal, not to one descriptor. Since the pseudo-terminal
    // keeps its own slave descriptor open, closing alone would not clear it; the transport has to
    // do so.
    EXPECT_FALSE(pty.Exclusive());
    EXPECT_EQ(SerialTransport::Open(pty.SlavePath(), transport), kOk);
}

// Most of these a root test on a machine without serial hardware cannot provoke, so the mapping
// is checked alone. Each text names the cause, and a refused permission names its fix.
TEST(SerialLineOpen, SystemErrorsBecomeCodesWithTextsThatNameTheCause) {
    struct Case {
        int error;
        uint32_t code;
        const char* saying;
    };
    const Case cases[] = {
        {ENOENT, kNoSuchDevice, "nenalezeno"},
        {ENOTDIR, kNoSuchDevice, "nenalezeno"},
        {EACCES, kNoPermission, "přidejte uživatele do skupiny dialout"},
        {EPERM, kNoPermission, "přidejte uživatele do skupiny dialout"},
        {EBUSY, kDeviceBusy, "používá jiný program"}, // held by another with TIOCEXCL
        {EWOULDBLOCK, kDeviceBusy, "používá jiný program"},
        {EIO, kDeviceNotResponding, "neodpovídá"},
        {ENXIO, kDeviceNotResponding, "neodpovídá"},
        {ENODEV, kDeviceNotResponding, "neodpovídá"},
        {EMFILE, kCannotOpen, "nelze otevřít"},
        {EROFS, kCannotOpen, "nelze otevřít"},
    };
    for (const Case& c : cases) {
        // Several rows share a code and a text, so the errno text is needed to tell which row
        // failed.
        SCOPED_TRACE(std::strerror(c.error));
        EXPECT_EQ(CodeForOpenError(c.error), c.code);
        const std::string text = DriverCodeText(c.code);
        EXPECT_NE(text.find(c.saying), std::string::npos) << text;
        // The driver's text buffer holds 99 Windows-1250 characters.
        const std::string bytes = platform::Utf8ToWin1250(text);
        // The length is taken after conversion because UTF-8 uses two bytes for a letter such as
        // ř, where Windows-1250 uses one.
        EXPECT_LE(bytes.size(), 99u);
        EXPECT_EQ(platform::Win1250ToUtf8(bytes), text) << "a character Windows-1250 lacks";
    }
}

} // namespace
