/*
 * Calls the built driver libraries through their exported functions and checks the codes, the
 * outputs and the handles. The usual path is Init, which gives a handle, then SetConfig, GetConfig
 * and Send with it, then Done, which closes the link and sets the handle to zero. The serial
 * drivers are led to a pseudo-terminal by environment variables, which have to be set before Init;
 * the LAN driver talks to a UDP responder on 127.0.0.1. Send holds its caller until an answer or
 * the time-out, so a second thread plays the device.
 */
#include "drivers/core/DriverCodes.h"
#include "platform/FileDescriptor.h"
#include "platform/Win1250.h"

#include "DriverLibrary.h"
#include "PeerThread.h"
#include "PseudoTerminal.h"
#include "TestFrames.h"
#include "UdpResponder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

using namespace drivers;
using namespace drivertest;

namespace {

using Block = std::array<uint32_t, RT417_BLOCK_CELLS>;

// Opens a link of any of the five kinds, whatever its Init shape.
uint32_t InitAnyShape(const DriverLibrary& driver, const std::string& name, uint32_t* handle) {
    // The exported symbol carries no type, so the cast has to follow the driver: a number for
    // LSER418 and LKD418, an array of cells for LKN1418, the handle alone for the others.
    if (name == "LSER418" || name == "LKD418") {
        return driver.Entry<rt417_init_param_fn>("Init")(handle, 1);
    }
    if (name == "LKN1418") {
        std::array<intptr_t, RT417_OPEN_CELLS> cells{};
        // The address travels as a pointer inside an integer cell; intptr_t is wide enough to hold
        // it. The literal lives as long as the program, so the pointer stays valid after this
        // function returns.
        cells[0] = reinterpret_cast<intptr_t>("127.0.0.1");
        cells[1] = 9; // discard; nothing is sent by Init
        return driver.Entry<rt417_init_cells_fn>("Init")(handle, cells.data());
    }
    return driver.Entry<rt417_init_plain_fn>("Init")(handle);
}

std::set<std::string> ExportedSymbols(const std::string& path) {
    std::set<std::string> names;
    // Asks nm for the dynamic symbols the library itself defines. Each line holds address, type
    // and name, and the name is kept. If the command cannot be started or prints nothing, the set
    // is empty and the caller's comparison fails, so a missing tool does not pass unnoticed.
    FILE* pipe = ::popen(("nm -D --defined-only '" + path + "'").c_str(), "r");
    if (pipe == nullptr) {
        return names;
    }
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        if (fields >> address >> type >> name) {
            names.insert(name);
        }
    }
    ::pclose(pipe);
    return names;
}

TEST(DriverLibraries, ExportTheirSevenEntriesAndConcurrentAndNothingElse) {
    for (const char* name : kDriverNames) {
        std::set<std::string> expected;
        for (const char* entry : kEntryNames) {
            expected.insert(std::string(name) + "_" + entry);
        }
        expected.insert(std::string(name) + "_" + kConcurrentEntry);
        // Whole sets are compared, so a helper function exported by accident fails the test just
        // as a missing entry does.
        EXPECT_EQ(ExportedSymbols(DriverPath(name)), expected) << name;
        const DriverLibrary driver(name);
        EXPECT_TRUE(driver.Loaded()) << name;
        const auto concurrent = driver.Entry<rt417_concurrent_fn>(kConcurrentEntry);
        ASSERT_NE(concurrent, nullptr) << name;
        EXPECT_EQ(concurrent(), 1u) << name;
    }
}

TEST(DriverLibraries, SurviveBadHandlesAndNullPointers) {
    for (const char* name : kDriverNames) {
        SCOPED_TRACE(name);
        const DriverLibrary driver(name);
        ASSERT_TRUE(driver.Loaded());
        const Block request{};
        // This test opens no link, so each of these is a bad handle: zero, small numbers of the
        // kind Init gives out, and the largest value.
        for (uint32_t handle : {0u, 1u, 77u, 0xFFFFFFFFu}) {
            Block answer;
            // 0xAA tells a cleared output from an untouched one. Send has to zero the status and
            // cells 0 to 3 and put its code in the result, even for a handle it does not know.
            answer.fill(0xAA);
            uint32_t status = 0xAA;
            uint32_t result = 0xAA;
            EXPECT_EQ(driver.Send(handle, request.data(), answer.data(), &status, &result),
                      kBadHandle);
            EXPECT_EQ(result, kBadHandle);
            EXPECT_EQ(status, 0u);
            EXPECT_EQ(answer[0] | answer[1] | answer[2] | answer[3], 0u);
            EXPECT_EQ(answer[4], 0xAAu) << "cells 4-99 are not written";
            EXPECT_EQ(driver.SetConfig(handle, 9600, 13, 2), kBadHandle);
            uint32_t baud = 1, timing = 2, mode = 3;
            EXPECT_EQ(driver.GetConfig(handle, &baud, &timing, &mode), kBadHandle);
            // The sum 1 + 2 + 3 is unchanged, so the refused GetConfig wrote to none of its
            // outputs.
            EXPECT_EQ(baud + timing + mode, 6u);
            uint32_t closed = handle;
            EXPECT_EQ(driver.Done(&closed), kBadHandle);
            // Done sets the handle to zero on success alone; a refused handle stays as the caller
            // had it.
            EXPECT_EQ(closed, handle);
        }
        Block answer;
        answer.fill(0xAA);
        uint32_t status = 0xAA;
        uint32_t result = 0xAA;
        // Handle 1 is not open either, and gave kBadHandle above. That kNullPointer comes back
        // here shows the pointers are checked first. The outputs that were given are still filled
        // in.
        EXPECT_EQ(driver.Send(1, nullptr, answer.data(), &status, &result), kNullPointer);
        EXPECT_EQ(result, kNullPointer);
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(answer[0], 0u);
        EXPECT_EQ(driver.Send(1, request.data(), nullptr, nullptr, &result), kNullPointer);
        EXPECT_EQ(driver.Send(1, request.data(), nullptr, nullptr, nullptr), kNullPointer);
        uint32_t value = 0;
        EXPECT_EQ(driver.GetConfig(1, nullptr, &value, &value), kNullPointer);
        EXPECT_EQ(driver.Done(nullptr), kNullPointer);
        EXPECT_EQ(driver.Error(0, nullptr), kNullPointer);
        EXPECT_EQ(InitAnyShape(driver, name, nullptr), kNullPointer);
    }
}

TEST(DriverLibraries, GiveATextForEveryCode) {
    const DriverLibrary driver("LSER418");
    ASSERT_TRUE(driver.Loaded());
    std::set<std::string> ownTexts;
    std::vector<uint32_t> codes;
    for (uint32_t code = 0; code < 100; ++code) {
        codes.push_back(code);
    }
    // Values past the run of 0 to 99, up to the largest. 256 would look like 0 if a driver kept
    // just the low byte of the code.
    codes.insert(codes.end(), {100, 256, 0xFFFFFFFF});
    for (uint32_t code : codes) {
        SCOPED_TRACE(code);
        Block text;
        // Neither zero nor a byte value, so a cell that Error leaves untouched fails one of the
        // checks below.
        text.fill(0xAAAA);
        ASSERT_EQ(driver.Error(code, text.data()), 0u);
        EXPECT_EQ(text[0], 0u) << "the text starts in cell 1";
        std::string bytes;
        std::size_t cell = 1;
        for (; cell < text.size() && text[cell] != 0; ++cell) {
            ASSERT_LE(text[cell], 0xFFu);
            bytes.push_back(static_cast<char>(text[cell]));
        }
        // Goes on from the cell where the text ended, so the terminator and all the cells behind
        // it are checked.
        for (; cell < text.size(); ++cell) {
            EXPECT_EQ(text[cell], 0u) << "nothing after the text";
        }
        EXPECT_FALSE(bytes.empty());
        EXPECT_LE(bytes.size(), 99u);
        // Every character has its Windows-1250 byte: nothing was replaced by '?'.
        EXPECT_EQ(platform::Win1250ToUtf8(bytes), DriverCodeText(code));
        // Code 1000 supplies the text for codes that have none of their own. Codes with that text
        // are left out, as they share it by design; the others have to differ from one another.
        // Both sides are compared by content, not by pointer.
        if (std::string(DriverCodeText(code)) != DriverCodeText(1000)) {
            EXPECT_TRUE(ownTexts.insert(bytes).second) << "two codes share a text";
        }
    }
    EXPECT_EQ(std::string(DriverCodeText(kOk)), "v pořádku");
}

// Each serial driver opens the device its environment variable names: here a pseudo-terminal.
TEST(DriverLibraries, SerialDriversTalkOverTheNamedDevice) {
    // The init function hides the different Init shapes. LSER418 gets port 7, which is also part
    // of its variable's name; LKD418 gets 0x300; the other two take the handle alone.
    struct Case {
        const char* name;
        const char* variable;
        std::function<uint32_t(const DriverLibrary&, uint32_t*)> init;
    };
    const std::vector<Case> cases = {
        {"LSER418", "RT417_LSER418_COM7",
         [](const DriverLibrary& d, uint32_t* h) {
             return d.Entry<rt417_init_param_fn>("Init")(h, 7);
         }},
        {"LKD418", "RT417_LKD418_DEVICE",
         [](const DriverLibrary& d, uint32_t* h) {
             return d.Entry<rt417_init_param_fn>("Init")(h, 0x300);
         }},
        {"LKD1418", "RT417_LKD1418_DEVICE",
         [](const DriverLibrary& d, uint32_t* h) {
             return d.Entry<rt417_init_plain_fn>("Init")(h);
         }},
        {"LKS1418", "RT417_LKS1418_DEVICE",
         [](const DriverLibrary& d, uint32_t* h) {
             return d.Entry<rt417_init_plain_fn>("Init")(h);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PseudoTerminal pty;
        ::setenv(c.variable, pty.SlavePath().c_str(), 1);
        const DriverLibrary driver(c.name);
        uint32_t handle = 0;
        // Init is where the variable is read, so it is set before this call. It is removed
        // straight after, before the checks that could end the test and leave it behind for later
        // tests.
        ASSERT_EQ(c.init(driver, &handle), kOk);
        ::unsetenv(c.variable);
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(driver.SetConfig(handle, 1200, 25, 2), kOk);
        uint32_t baud = 0, timing = 0, mode = 0;
        ASSERT_EQ(driver.GetConfig(handle, &baud, &timing, &mode), kOk);
        EXPECT_EQ(baud, 1200u);
        EXPECT_EQ(timing, 25u);
        EXPECT_EQ(mode, 2u);

        Block request{};
        request[0] = 1;
        request[1] = 200;
        Block answer{};
        // The result starts at 99, so that a Send which forgets to write it fails the check for
        // kOk.
        uint32_t status = 0, result = 99;
        {
            // The answer has to come from another thread, because Send holds this one. If no
            // request arrives within 2000 ms the peer writes nothing, and Send reports the
            // failure.
            PeerThread peer([&] {
                protocol::RequestBytes r;
                if (pty.ReadRequest(r, 2000)) {
                    pty.Write(AnswerTo(r, {0, {0x41, 0x42, 0x43, 0x44, 0x45}}));
                }
            });
            EXPECT_EQ(driver.Send(handle, request.data(), answer.data(), &status, &result), kOk);
        }
        EXPECT_EQ(result, kOk);
        // The first of the five answer bytes becomes the status and the other four fill cells 0 to
        // 3: 0x41 is the status, 0x42 lands in cell 0 and 0x45 in cell 3.
        EXPECT_EQ(status, 0x41u);
        EXPECT_EQ(answer[0], 0x42u);
        EXPECT_EQ(answer[3], 0x45u);

        // The device goes away: a driver code, outputs cleared, no hang.
        pty.CloseMaster();
        // The status and the cells still hold 0x41 to 0x45 from the exchange before, so the zeros
        // below have to come from this failed Send.
        EXPECT_EQ(driver.Send(handle, request.data(), answer.data(), &status, &result),
                  kDeviceLost);
        EXPECT_EQ(result, kDeviceLost);
        EXPECT_EQ(status | answer[0] | answer[3], 0u);
        // A link whose device is gone still has to be closed: Done succeeds and clears the handle
        // as usual.
        EXPECT_EQ(driver.Done(&handle), kOk);
        EXPECT_EQ(handle, 0u);
    }
}

TEST(DriverLibraries, SerialInitRefusals) {
    const DriverLibrary lser("LSER418");
    const auto init = lser.Entry<rt417_init_param_fn>("Init");
    uint32_t handle = 55;
    EXPECT_EQ(init(&handle, 0), kComPortZero);
    ::unsetenv("RT417_LSER418_COM250");
    EXPECT_EQ(init(&handle, 250), kNoSuchDevice); // /dev/ttyS249
    ::setenv("RT417_LSER418_COM250", "/nonexistent/tty", 1);
    // A variable that names a missing device gives the same code as a numbered port that does not
    // exist.
    EXPECT_EQ(init(&handle, 250), kNoSuchDevice);
    ::unsetenv("RT417_LSER418_COM250");
    EXPECT_EQ(handle, 55u) << "a failed Init leaves the handle as given";
}

// Fixture for the LAN driver: each test gets its own responder and an empty list of sequence
// bytes, and passes the responder's port to Init.
class LanDriverTest : public ::testing::Test {
protected:
    uint32_t Init(const char* address, intptr_t port, intptr_t timeoutMs, uint32_t* handle) {
        // Cells that are not set here stay zero. A time-out of zero is accepted too, and several
        // tests below pass it.
        std::array<intptr_t, RT417_OPEN_CELLS> cells{};
        cells[0] = reinterpret_cast<intptr_t>(address);
        cells[1] = port;
        cells[2] = timeoutMs;
        return driver_.Entry<rt417_init_cells_fn>("Init")(handle, cells.data());
    }

    // Sends one request while the converter answers with the given module status.
    uint32_t SendAnswered(uint32_t handle, const Block& request, uint8_t moduleStatus,
                          Block& answer, uint32_t& status, uint32_t& result) {
        // Started before Send, which then waits for this thread's answer. If no request arrives
        // within 2000 ms the peer sends nothing and Send runs into its own time-out.
        PeerThread peer([&] {
            protocol::RequestBytes r;
            sockaddr_in from{};
            if (converter_.Receive(r, from, 2000)) {
                sequences_.push_back(r[2]);
                converter_.SendTo(from, AnswerTo(r, {moduleStatus, {5, 6, 7, 8, 9}}));
            }
        });
        return driver_.Send(handle, request.data(), answer.data(), &status, &result);
    }

    DriverLibrary driver_{"LKN1418"};
    UdpResponder converter_;
    // Byte 2 of each request received, in order of arrival. The peer's thread fills it, so read it
    // after SendAnswered has returned.
    std::vector<uint8_t> sequences_;
};

TEST_F(LanDriverTest, FillsTheOutputsFromTheAnswer) {
    uint32_t handle = 0;
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 300, &handle), kOk);
    // No baud rate travels over UDP: SetConfig keeps the values.
    ASSERT_EQ(driver_.SetConfig(handle, 19200, 7, 2), kOk);
    uint32_t baud = 0, timing = 0, mode = 0;
    ASSERT_EQ(driver_.GetConfig(handle, &baud, &timing, &mode), kOk);
    EXPECT_EQ(baud, 19200u);
    EXPECT_EQ(timing, 7u);

    Block request{};
    request[0] = 1;
    request[1] = 102;
    struct Case {
        uint8_t moduleStatus;
        uint32_t expected;
    };
    // Statuses 1 to 3 each have a driver code of their own. 200 is one without, and has to give
    // the code for an unknown status instead of passing as success.
    for (const Case& c :
         {Case{0, kOk}, Case{1, kModuleUnknownCommandCode}, Case{2, kModuleBadIndexCode},
          Case{3, kModuleValueRefusedCode}, Case{200, kModuleUnknownStatusCode}}) {
        Block answer{};
        uint32_t status = 0, result = 0;
        EXPECT_EQ(SendAnswered(handle, request, c.moduleStatus, answer, status, result),
                  c.expected);
        EXPECT_EQ(result, c.expected);
        // The module's answer is delivered even when it refused the command.
        EXPECT_EQ(status, 5u);
        EXPECT_EQ((std::array<uint32_t, 4>{answer[0], answer[1], answer[2], answer[3]}),
                  (std::array<uint32_t, 4>{6, 7, 8, 9}));
    }
    ASSERT_EQ(sequences_.size(), 5u);
    for (std::size_t i = 1; i < sequences_.size(); ++i) {
        // Byte 2 of the request goes up by one with each Send. The cast keeps the step at 1 when
        // the counter wraps: 0 - 255 is -255, which is 1 as a byte.
        EXPECT_EQ(static_cast<uint8_t>(sequences_[i] - sequences_[i - 1]), 1) << i;
    }
    EXPECT_EQ(driver_.Done(&handle), kOk);
}

TEST_F(LanDriverTest, LinkFailuresClearTheOutputs) {
    uint32_t handle = 0;
    // Nothing reads the responder's socket in this test, so the request goes unanswered. The 30 ms
    // time-out keeps the wait short.
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 30, &handle), kOk);
    Block request{};
    Block answer;
    answer.fill(0xAA);
    uint32_t status = 0xAA, result = 0xAA;
    EXPECT_EQ(driver_.Send(handle, request.data(), answer.data(), &status, &result), kNoAnswer);
    EXPECT_EQ(result, kNoAnswer);
    EXPECT_EQ(status | answer[0] | answer[1] | answer[2] | answer[3], 0u);

    request[7] = 0x100; // not a byte
    // Filled again because the Send before cleared it; otherwise the zero below would prove
    // nothing about this call.
    answer.fill(0xAA);
    EXPECT_EQ(driver_.Send(handle, request.data(), answer.data(), &status, &result),
              kBadRequestCell);
    EXPECT_EQ(result, kBadRequestCell);
    EXPECT_EQ(answer[0], 0u);
    EXPECT_EQ(driver_.Done(&handle), kOk);
}

TEST_F(LanDriverTest, InitRefusesBadCellsAndKeepsTheHandle) {
    uint32_t handle = 42;
    // 300 is more than one part of an IPv4 address can hold, which ends at 255.
    EXPECT_EQ(Init("127.0.0.300", 5000, 0, &handle), kBadIpAddress);
    EXPECT_EQ(Init("", 5000, 0, &handle), kBadIpAddress);
    // Nothing is sent at Init, so these name no address a test may not reach.
    EXPECT_EQ(Init("0.0.0.0", 5000, 0, &handle), kUnspecifiedIpAddress);
    EXPECT_EQ(Init("255.255.255.255", 5000, 0, &handle), kBroadcastIpAddress);
    EXPECT_EQ(Init("224.0.0.1", 5000, 0, &handle), kMulticastIpAddress);
    EXPECT_EQ(Init(nullptr, 5000, 0, &handle), kNullPointer);
    EXPECT_EQ(Init("127.0.0.1", 0, 0, &handle), kBadUdpPort);
    EXPECT_EQ(Init("127.0.0.1", 5000, 70000, &handle), kBadUdpTimeout);
    // Called directly, because the Init helper cannot pass a null array.
    EXPECT_EQ(driver_.Entry<rt417_init_cells_fn>("Init")(&handle, nullptr), kNullPointer);
    // Checked once after all the refusals: if one of them had written to the handle, 42 would be
    // gone.
    EXPECT_EQ(handle, 42u);
}

TEST_F(LanDriverTest, HandlesAreSmallDistinctAndNotReusedAtOnce) {
    uint32_t first = 0, second = 0, third = 0;
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 0, &first), kOk);
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 0, &second), kOk);
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second);
    EXPECT_LE(std::max(first, second), 0xFFFFu);
    // Done sets first to zero, so its number is kept here for the comparison.
    const uint32_t closed = first;
    ASSERT_EQ(driver_.Done(&first), kOk);
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 0, &third), kOk);
    // A caller may still hold a copy of a closed handle. If the next Init gave out the same
    // number, that copy would reach a link that is not its own; here it has to be refused.
    EXPECT_NE(third, closed);
    uint32_t stale = closed;
    EXPECT_EQ(driver_.Done(&stale), kBadHandle);
    EXPECT_EQ(driver_.Done(&second), kOk);
    EXPECT_EQ(driver_.Done(&third), kOk);
}

} // namespace

// While one link waits for an answer that never comes, the driver serves its other links (open,
// exchange, close), and closing the waiting link itself ends nothing under the waiting Send: it
// runs to its time-out and the link is freed after it.
TEST_F(LanDriverTest, OtherLinksAreServedWhileOneWaits) {
    uint32_t waiting = 0, other = 0;
    // The 2000 ms are the window for this test: the work on the other links has to be finished
    // before the waiting Send gives up.
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 2000, &waiting), kOk);
    ASSERT_EQ(Init("127.0.0.1", converter_.Port(), 2000, &other), kOk);
    Block request{};
    request[0] = 1;
    request[1] = 102;

    // Atomic because this thread reads it while the sender may be writing it. waitingResult can be
    // a plain number, since it is read after join().
    std::atomic<bool> waitingReturned{false};
    uint32_t waitingResult = 0;
    std::thread sender([&] {
        Block answer{};
        uint32_t status = 0, result = 0;
        waitingResult = driver_.Send(waiting, request.data(), answer.data(), &status, &result);
        waitingReturned = true;
    });
    protocol::RequestBytes unanswered;
    sockaddr_in from{};
    // Once the request has arrived, the sender is known to be inside Send. It has also passed its
    // handle by value by then, so Done can set waiting to zero below without disturbing it. The
    // request is left unanswered.
    ASSERT_TRUE(converter_.Receive(unanswered, from, 5000));

    uint32_t opened = 0;
    EXPECT_EQ(Init("127.0.0.1", converter_.Port(), 0, &opened), kOk);
    Block answer{};
    uint32_t status = 0, result = 99;
    // The waiting link's request was taken off the socket above, so the next one the responder
    // receives, and answers, is this link's.
    EXPECT_EQ(SendAnswered(other, request, 0, answer, status, result), kOk);
    EXPECT_EQ(driver_.Done(&opened), kOk);
    // Done sets waiting to zero, so a copy is needed to show later that the old number is refused.
    const uint32_t closing = waiting;
    EXPECT_EQ(driver_.Done(&waiting), kOk);
    EXPECT_EQ(waiting, 0u);
    EXPECT_FALSE(waitingReturned) << "the driver served the other links only after the wait";

    sender.join();
    // The waiting Send ends with the ordinary time-out code and not with a bad handle, although
    // its link was closed in the meantime.
    EXPECT_EQ(waitingResult, kNoAnswer);
    uint32_t stale = closing;
    EXPECT_EQ(driver_.Done(&stale), kBadHandle);
    EXPECT_EQ(driver_.Done(&other), kOk);
}

// The variable is read when a link is opened: a link opened with it traces each exchange to the
// descriptor it names, one opened without it (or with a value that names none) writes nothing.
TEST_F(LanDriverTest, TracesToTheDescriptorNamedWhenTheLinkWasOpened) {
    int ends[2];
    // O_NONBLOCK lets the reading below stop at an empty pipe: the write end stays open, so a
    // blocking read would wait for ever.
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const platform::FileDescriptor readEnd(ends[0]);
    const platform::FileDescriptor writeEnd(ends[1]);
    // Empties the pipe, so each call returns what was traced since the call before. read() gives
    // -1 when nothing is left, which ends the loop.
    const auto traced = [&] {
        std::string text;
        char buffer[512];
        for (ssize_t n; (n = ::read(readEnd.Get(), buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    };
    const auto openWith = [&](const char* variable, uint32_t& handle) {
        // A null variable opens the link without RT417_TRACE_FD. It is removed after each Init, so
        // one link's setting does not reach the next.
        if (variable != nullptr) {
            ::setenv("RT417_TRACE_FD", variable, 1);
        }
        const uint32_t code = Init("127.0.0.1", converter_.Port(), 300, &handle);
        ::unsetenv("RT417_TRACE_FD");
        return code;
    };
    uint32_t tracing = 0, silent = 0, badValue = 0;
    ASSERT_EQ(openWith(std::to_string(writeEnd.Get()).c_str(), tracing), kOk);
    ASSERT_EQ(openWith(nullptr, silent), kOk);
    // 2x starts with a digit but is not a number as a whole. The link opens all the same, without
    // a trace.
    ASSERT_EQ(openWith("2x", badValue), kOk);

    Block request{};
    request[0] = 1;
    request[1] = 102;
    Block answer{};
    uint32_t status = 0, result = 0;
    ASSERT_EQ(SendAnswered(tracing, request, 0, answer, status, result), kOk);
    const std::string text = traced();
    // rfind with position 0 tests how the text starts: the request comes first, behind its arrow.
    // The answer follows on a line of its own, and a line ends with a time in milliseconds.
    EXPECT_EQ(text.rfind("\u2192 A5 01 ", 0), 0u) << text;
    EXPECT_NE(text.find("\n\u2190 5A 01 "), std::string::npos) << text;
    EXPECT_NE(text.find(" ms)\n"), std::string::npos) << text;

    ::setenv("RT417_TRACE_FD", std::to_string(writeEnd.Get()).c_str(), 1);
    EXPECT_EQ(SendAnswered(silent, request, 0, answer, status, result), kOk);
    EXPECT_EQ(SendAnswered(badValue, request, 0, answer, status, result), kOk);
    ::unsetenv("RT417_TRACE_FD");
    // The first call of traced() emptied the pipe, so text found here could come from these two
    // links alone.
    EXPECT_EQ(traced(), "") << "set after the link was opened, the variable does not count";
    for (uint32_t* handle : {&tracing, &silent, &badValue}) {
        EXPECT_EQ(driver_.Done(handle), kOk);
    }
}
