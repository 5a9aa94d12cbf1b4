/*
 * Checks the UDP transport against a scripted converter on the loopback address. A peer thread
 * receives the request, notes the port it came from and sends back right, wrong or no datagrams
 * while the test thread waits in Exchange. The tests cover which datagrams are passed over, which
 * code a time-out ends with, and that neither junk nor the split of the wait into a blocking part
 * and a polled part moves the deadline.
 */
#include "drivers/core/UdpTransport.h"
#include "drivers/core/DriverCodes.h"

#include "PeerThread.h"
#include "TestFrames.h"
#include "UdpResponder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace drivers;
using namespace drivertest;

namespace {

constexpr uint32_t kLoopback = 0x7F000001; // 127.0.0.1

// The caller picks the sequence number, since it is what separates a fresh answer from one left
// over from an earlier exchange.
protocol::RequestFrame SomeRequest(uint8_t sequence) {
    protocol::RequestFrame request;
    request.address = 3;
    request.sequence = sequence;
    request.command = 200;
    return request;
}

class UdpTransportTest : public ::testing::Test {
protected:
    void SetUp() override { OpenWithTimeout(300); }

    // Replaces the transport SetUp opened, so a test can choose its own time-out. The driver's
    // port may change with it; driver_ is filled anew when the next request arrives.
    void OpenWithTimeout(uint32_t timeoutMs) {
        ASSERT_EQ(UdpTransport::Open({kLoopback, converter_.Port()}, timeoutMs, transport_), kOk);
    }

    // One exchange; the converter's script gets the request and where it came from.
    using Script = std::function<void(const protocol::RequestBytes&, const sockaddr_in&)>;
    // The script runs on the peer thread and answers to the address the request came from, as the
    // driver's port is not known beforehand.
    uint32_t ExchangeWith(uint8_t sequence, const Script& script, protocol::AnswerFrame& answer) {
        PeerThread peer([&] {
            protocol::RequestBytes request{};
            if (converter_.Receive(request, driver_, 2000)) {
                seenRequest_ = request;
                script(request, driver_);
            }
        });
        return transport_->Exchange(SomeRequest(sequence), answer);
    }

    UdpResponder converter_;
    UdpResponder stranger_; // another port on the same host
    std::unique_ptr<Transport> transport_;
    // Keeps the driver's address after an exchange, so that a test can send it datagrams while no
    // request is under way.
    sockaddr_in driver_{};
    protocol::RequestBytes seenRequest_{};
};

const AnswerShape kRight{0, {1, 2, 3, 4, 5}};
const AnswerShape kWrongData{0, {9, 9, 9, 9, 9}};

TEST_F(UdpTransportTest, OneRequestDatagramOneAnswer) {
    protocol::AnswerFrame answer;
    ASSERT_EQ(ExchangeWith(
                  40,
                  [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
                      converter_.SendTo(to, AnswerTo(r, kRight));
                  },
                  answer),
              kOk);
    EXPECT_EQ(seenRequest_, protocol::EncodeRequest(SomeRequest(40)));
    EXPECT_EQ(answer.d, kRight.d);
}

TEST_F(UdpTransportTest, DiscardsEverythingButTheAnswer) {
    struct Case {
        const char* name;
        Script junk; // sent before the right answer
    };
    const std::vector<Case> cases = {
        {"the right answer from another port",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             // Address, sequence number and CRC are all right here; the sending port alone gives
             // the frame away, and the 9s would show if it were taken.
             stranger_.SendTo(to, AnswerTo(r, kWrongData));
         }},
        {"an answer to another request",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             converter_.SendTo(to, AnswerTo(r, {0, kWrongData.d, 1}));
         }},
        {"an answer from another module",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             converter_.SendTo(to, AnswerTo(r, {0, kWrongData.d, 0, 1}));
         }},
        {"bad CRC, a byte too many, a byte too few",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             const auto good = AnswerTo(r, kWrongData);
             converter_.SendTo(to, WithBadCrc(good));
             // The first 11 of these 12 bytes form a valid frame, so the length of the datagram
             // must be checked and not just the CRC.
             converter_.SendTo(to, Joined(good, {0}));
             converter_.SendTo(to, {good.begin(), good.end() - 1});
         }},
    };
    uint8_t sequence = 0;
    for (const Case& c : cases) {
        protocol::AnswerFrame answer;
        EXPECT_EQ(ExchangeWith(
                      ++sequence,
                      [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
                          c.junk(r, to);
                          // Sent after the junk, so the transport has to go on receiving within
                          // the same exchange once it has discarded something.
                          converter_.SendTo(to, AnswerTo(r, kRight));
                      },
                      answer),
                  kOk)
            << c.name;
        EXPECT_EQ(answer.d, kRight.d) << c.name;
    }
}

TEST_F(UdpTransportTest, LateAnswersWaitingFromBeforeAreSkipped) {
    protocol::AnswerFrame answer;
    ASSERT_EQ(ExchangeWith(
                  7,
                  [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
                      converter_.SendTo(to, AnswerTo(r));
                  },
                  answer),
              kOk);
    // Late answers to this and an earlier request, waiting before the next one is sent.
    const protocol::RequestBytes done = protocol::EncodeRequest(SomeRequest(7));
    converter_.SendTo(driver_, AnswerTo(done, kWrongData));
    // 7 + 255 wraps to 6, the number before the finished request.
    converter_.SendTo(driver_, AnswerTo(done, {0, kWrongData.d, static_cast<uint8_t>(-1)}));
    // Gives both datagrams time to be queued at the driver's socket before request 8 goes out.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(ExchangeWith(
                  8,
                  [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
                      converter_.SendTo(to, AnswerTo(r, kRight));
                  },
                  answer),
              kOk);
    EXPECT_EQ(answer.d, kRight.d);
}

TEST_F(UdpTransportTest, ReportsNoAnswerWhenNoOneListens) {
    uint16_t closedPort = 0;
    {
        // The inner scope closes the socket again, which leaves a port number that was free a
        // moment ago and has no listener.
        UdpResponder gone;
        closedPort = gone.Port();
    }
    ASSERT_EQ(UdpTransport::Open({kLoopback, closedPort}, 50, transport_), kOk);
    // The host's report that no one listens is no answer; nor is it a failure of the socket,
    // and the next request is still sent.
    protocol::AnswerFrame answer;
    EXPECT_EQ(transport_->Exchange(SomeRequest(1), answer), kNoAnswer);
    // On Linux a refused datagram can show up as an error in a later call on a connected UDP
    // socket, so the second exchange checks that such a leftover is not taken for a failure.
    EXPECT_EQ(transport_->Exchange(SomeRequest(2), answer), kNoAnswer);
}

TEST_F(UdpTransportTest, TimesOut) {
    // Long enough for the converter's thread to answer on a busy machine; each case has a
    // sequence number of its own, so an answer that comes too late falls behind the next one.
    OpenWithTimeout(200);
    struct Case {
        const char* name;
        Script script;
        uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"no answer", [](const protocol::RequestBytes&, const sockaddr_in&) {}, kNoAnswer},
        {"an answer from another port only",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             stranger_.SendTo(to, AnswerTo(r));
         },
         kNoAnswer},
        {"a late answer to an earlier request only",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             // Request 30 gets an answer numbered 29. This transport never sent 29, so being late
             // is judged by the distance between the numbers, not by a record of requests.
             converter_.SendTo(to, AnswerTo(r, {0, {}, static_cast<uint8_t>(-1)}));
         },
         kNoAnswer},
        {"an answer with a sequence number never sent",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             // Request 40 gets 140, too far off to pass as a late answer, so it counts as broken.
             converter_.SendTo(to, AnswerTo(r, {0, {}, 100}));
         },
         kBrokenAnswer},
        {"this request's answer from another module",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             converter_.SendTo(to, AnswerTo(r, {0, {}, 0, 1}));
         },
         kBrokenAnswer},
        {"a late answer, then a damaged one",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             // The late frame alone would end in kNoAnswer; the damaged one after it decides the
             // code.
             converter_.SendTo(to, AnswerTo(r, {0, {}, static_cast<uint8_t>(-1)}));
             converter_.SendTo(to, WithBadCrc(AnswerTo(r)));
         },
         kBrokenAnswer},
        {"a short datagram",
         [&](const protocol::RequestBytes& r, const sockaddr_in& to) {
             const auto good = AnswerTo(r);
             converter_.SendTo(to, {good.begin(), good.end() - 1});
         },
         kBrokenAnswer},
    };
    uint8_t sequence = 0;
    for (const Case& c : cases) {
        protocol::AnswerFrame answer;
        // Must survive the exchange, as a failure may not write to the caller's frame.
        answer.status = 0xEE;
        sequence = static_cast<uint8_t>(sequence + 10);
        EXPECT_EQ(ExchangeWith(sequence, c.script, answer), c.expected) << c.name;
        EXPECT_EQ(answer.status, 0xEE) << c.name;
    }
}

TEST_F(UdpTransportTest, DiscardedDatagramsDoNotExtendTheDeadline) {
    OpenWithTimeout(100);
    std::atomic<bool> done{false};
    // Junk every 5 ms until the exchange has given up, for a second at most.
    PeerThread peer([&] {
        protocol::RequestBytes r{};
        if (converter_.Receive(r, driver_, 2000)) {
            // The peer thread reads done while the test thread sets it, hence the atomic.
            for (int i = 0; i < 200 && !done; ++i) {
                converter_.SendTo(driver_, WithBadCrc(AnswerTo(r)));
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    });
    protocol::AnswerFrame answer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transport_->Exchange(SomeRequest(1), answer), kBrokenAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    // Starting the 100 ms anew with each datagram would keep the exchange going for as long as the
    // junk lasts, about 1 s. The limit of 700 ms lies below that and leaves room for a busy
    // machine.
    EXPECT_LT(took, std::chrono::milliseconds(700));
}

TEST(UdpBlockingReceiveShare, AlwaysEndsBeforeTheTimeOut) {
    // The kernel may round the share up to a tick of 10 ms and fire it an eighth late, and
    // still hand back before the time-out; short time-outs wait in poll() alone.
    for (uint32_t timeoutMs = 1; timeoutMs <= 100'000; ++timeoutMs) {
        const int64_t share = BlockingReceiveShare(timeoutMs).count();
        ASSERT_GE(share, 0) << timeoutMs;
        // A share of 0 means no blocking receive at all, so the bound does not apply; for a 1 ms
        // time-out the 20 ms of ticks alone would break it.
        if (share > 0) {
            // For 100 ms the largest share that passes is 71: 71 + 8 + 20 = 99. With 72 the sum is
            // 72 + 9 + 20 = 101.
            ASSERT_LT(share + share / 8 + 2 * 10, static_cast<int64_t>(timeoutMs)) << timeoutMs;
        }
    }
    EXPECT_EQ(BlockingReceiveShare(20).count(), 0);  // a scan's time-out
    EXPECT_GT(BlockingReceiveShare(100).count(), 0); // the default one
}

TEST_F(UdpTransportTest, ADatagramLateInTheWaitDoesNotRestartTheBlockingReceive) {
    // A 400 ms time-out blocks in the receive for 275 ms at most. A junk datagram at 300 ms
    // must leave the rest to the deadline, not to another 275 ms of blocking.
    OpenWithTimeout(400);
    PeerThread peer([&] {
        protocol::RequestBytes r{};
        if (converter_.Receive(r, driver_, 2000)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // Numbered 0 for request 1, so it is skipped as late and the exchange still ends in
            // kNoAnswer.
            converter_.SendTo(driver_, AnswerTo(r, {0, {}, static_cast<uint8_t>(-1)}));
        }
    });
    protocol::AnswerFrame answer;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(transport_->Exchange(SomeRequest(1), answer), kNoAnswer);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(400));
    // A second blocking receive begun at 300 ms would last until about 575 ms, beyond this limit.
    // The lower bound above catches giving up when the blocking part ends.
    EXPECT_LT(took, std::chrono::milliseconds(520));
}

} // namespace
