// The simulator on its real transports, spoken to with raw frames (no driver in between).

#include "sim/StateFile.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/UdpFrameClient.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using protocol::AnswerFrame;
using protocol::FrameError;
using protocol::RequestFrame;

// The index is not set here, so it keeps the default of RequestFrame. Address and sequence are
// parameters because the tests vary both.
RequestFrame Request(uint8_t address, uint8_t sequence, uint8_t command,
                     std::array<uint8_t, 5> d = {}) {
    RequestFrame r;
    r.address = address;
    r.sequence = sequence;
    r.command = command;
    r.d = d;
    return r;
}

// Waits up to timeoutMs for bytes on fd.
std::vector<uint8_t> ReadWithin(int fd, int timeoutMs, std::size_t want) {
    std::vector<uint8_t> bytes;
    pollfd p{fd, POLLIN, 0};
    // The timeout applies to each poll, so it starts anew after a piece arrives. The loop ends at
    // want bytes, but one read may bring more, up to the 64-byte buffer.
    while (bytes.size() < want && ::poll(&p, 1, timeoutMs) > 0) {
        uint8_t buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

using UdpClient = testsupport::UdpFrameClient;

// Compares a received answer with the address and sequence of its request. No bytes at all gives
// Short, which is how the fault cases express silence.
FrameError Check(const std::vector<uint8_t>& bytes, uint8_t address, uint8_t sequence,
                 AnswerFrame& out) {
    return protocol::DecodeAnswer(bytes.data(), bytes.size(), address, sequence, out);
}

TEST(SimulatorWire, UdpAnswersItsAddressOnlyAndIgnoresGarbage) {
    fixtures::RunningSimulator module;
    ASSERT_TRUE(module.Ok()) << module.Error();
    UdpClient client(module.Port());
    ASSERT_TRUE(client.Ok());

    // Three messages that must get no answer: a frame for address 2 while the module has address
    // 1, four bytes that are no frame, and a frame with its byte 11 inverted. The first counts as
    // otherAddress, the other two as badFrames.
    EXPECT_TRUE(client.Send(Request(2, 1, 102, {0, 63, 63, 0, 0})));
    const uint8_t junk[] = {0xA5, 1, 2, 3};
    EXPECT_TRUE(client.Send(junk, sizeof junk));
    auto corrupt = protocol::EncodeRequest(Request(1, 2, 102, {0, 63, 63, 0, 0}));
    corrupt[11] ^= 0xFF;
    EXPECT_TRUE(client.Send(corrupt.data(), corrupt.size()));
    EXPECT_TRUE(client.Receive(50).empty());

    EXPECT_TRUE(client.Send(Request(1, 3, 102, {0, 63, 63, 0, 0})));
    AnswerFrame answer;
    ASSERT_EQ(Check(client.Receive(1000), 1, 3, answer), FrameError::None);
    EXPECT_EQ(answer.status, protocol::kModuleDone);
    EXPECT_EQ(answer.d[3], 1);

    const sim::SimulatorCounters counters = module->Counters();
    EXPECT_EQ(counters.answered, 1u);
    EXPECT_EQ(counters.otherAddress, 1u);
    EXPECT_EQ(counters.badFrames, 2u);
}

TEST(SimulatorWire, EachFaultSpoilsOnlyTheAnswer) {
    struct Case {
        const char* name;
        // A pointer to member lets the loop set one chosen rate, while a fresh FaultOptions leaves
        // the others at their defaults.
        sim::FaultRate sim::FaultOptions::*rate;
        FrameError expected; // Short: no answer at all in time
    };
    const Case cases[] = {
        {"drop", &sim::FaultOptions::drop, FrameError::Short},
        {"late", &sim::FaultOptions::late, FrameError::Short},
        {"bad CRC", &sim::FaultOptions::badCrc, FrameError::BadCrc},
        {"wrong sequence", &sim::FaultOptions::wrongSequence, FrameError::WrongSequence},
        {"wrong address", &sim::FaultOptions::wrongAddress, FrameError::WrongAddress},
    };
    fixtures::RunningSimulator module;
    ASSERT_TRUE(module.Ok()) << module.Error();
    UdpClient client(module.Port());
    ASSERT_TRUE(client.Ok());
    uint8_t sequence = 10;
    for (const Case& c : cases) {
        sim::FaultOptions faults;
        (faults.*c.rate).everyNth = 1;
        // 150 ms is longer than the 60 ms the first Receive waits, so a late answer looks missing
        // at first.
        faults.lateMilliseconds = 150;
        module->SetFaults(faults);
        // The value is the sequence before it is incremented, so it differs from case to case: 10,
        // 11, 12 and so on. A write that was not carried out would leave the previous case's value
        // in register 40.
        const uint8_t value = sequence;
        EXPECT_TRUE(client.Send(Request(1, ++sequence, 103, {0, 40, 40, value, value})));
        AnswerFrame answer;
        EXPECT_EQ(Check(client.Receive(60), 1, sequence, answer), c.expected) << c.name;
        // The module carried the command out all the same.
        EXPECT_EQ(module->Register(40), value) << c.name;
        // The late answer is picked up here; left in the socket, it would be read as the answer to
        // the next case.
        if (c.rate == &sim::FaultOptions::late) {
            EXPECT_EQ(Check(client.Receive(1000), 1, sequence, answer), FrameError::None);
        }
    }
    module->SetFaults({});
    EXPECT_TRUE(client.Send(Request(1, ++sequence, 100)));
    AnswerFrame answer;
    EXPECT_EQ(Check(client.Receive(1000), 1, sequence, answer), FrameError::None);
}

// The client end of the pseudo terminal. The ASSERT macros in SetBaud and Send return from that
// method alone, so a failure is recorded but the calling test runs on. Check Ok before use, as a
// failed open leaves no valid descriptor.
class PtyLine {
public:
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    explicit PtyLine(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    bool Ok() const { return fd_.Valid(); }
    // Raw mode is needed because the default line discipline would echo and translate bytes and
    // hold input until a newline. The speed is a mere setting here, as a pseudo terminal has no
    // bit rate of its own.
    void SetBaud(speed_t speed) {
        termios tio{};
        ASSERT_EQ(::tcgetattr(fd_.Get(), &tio), 0);
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        ASSERT_EQ(::tcsetattr(fd_.Get(), TCSANOW, &tio), 0);
    }
    void Send(const RequestFrame& r) {
        const auto bytes = protocol::EncodeRequest(r);
        // Two pieces, as a slow line delivers them.
        ASSERT_EQ(::write(fd_.Get(), bytes.data(), 5), 5);
        ASSERT_EQ(::write(fd_.Get(), bytes.data() + 5, 7), 7);
    }
    std::vector<uint8_t> Receive(int timeoutMs) {
        return ReadWithin(fd_.Get(), timeoutMs, protocol::kAnswerSize);
    }

private:
    platform::FileDescriptor fd_;
};

TEST(SimulatorWire, PseudoTerminalAnswersAtTheModulesBaudRateOnly) {
    fixtures::RunningSimulator::Options options;
    options.pty = true;
    fixtures::RunningSimulator module(options);
    ASSERT_TRUE(module.Ok()) << module.Error();
    PtyLine line(module.PtyPath());
    ASSERT_TRUE(line.Ok()) << module.PtyPath();

    // 19200 does not match the factory baud index 4, so the request is ignored and counted in
    // wrongBaud. 9600 does match.
    line.SetBaud(B19200);
    line.Send(Request(1, 1, 200));
    EXPECT_TRUE(line.Receive(50).empty());
    EXPECT_EQ(module->Counters().wrongBaud, 1u);

    line.SetBaud(B9600);
    line.Send(Request(1, 2, 200));
    AnswerFrame answer;
    ASSERT_EQ(Check(line.Receive(1000), 1, 2, answer), FrameError::None);
    EXPECT_EQ(answer.d[1], 'R');
}

TEST(SimulatorWire, BusModulesAnswerOnlyTheirAddressAndBaudRateWithOwnRegisters) {
    fixtures::RunningSimulator::Options options;
    options.pty = true;
    // Modules 0 and 2 share address 3 but differ in baud rate, which keeps them distinct on the
    // line. A module's position in this list is the second argument of Register.
    options.modules = {fixtures::RunningSimulator::At(3), fixtures::RunningSimulator::At(7, 5),
                       fixtures::RunningSimulator::At(3, 0)};
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    ASSERT_EQ(bus->ModuleCount(), 3u);
    EXPECT_EQ(bus->Register(63, 1), 7);
    EXPECT_EQ(bus->Register(62, 1), 5);

    // Over UDP the baud rate is not heard: the first module at the address answers.
    UdpClient client(bus.Port());
    ASSERT_TRUE(client.Ok());
    EXPECT_TRUE(client.Send(Request(7, 1, 103, {0, 2, 2, 9, 9})));
    AnswerFrame answer;
    ASSERT_EQ(Check(client.Receive(1000), 7, 1, answer), FrameError::None);
    // Module 1 alone took the write; the other two keep their 1 in register 2.
    EXPECT_EQ(bus->Register(2, 1), 9);
    EXPECT_EQ(bus->Register(2, 0), 1);
    EXPECT_EQ(bus->Register(2, 2), 1);
    EXPECT_TRUE(client.Send(Request(1, 2, 200)));
    EXPECT_TRUE(client.Receive(50).empty());

    PtyLine line(bus.PtyPath());
    ASSERT_TRUE(line.Ok()) << bus.PtyPath();
    // The sequence numbers run from 11 to 16 and double as the value written to register 32. The
    // first three rows are answered by modules 0, 2 and 1, which therefore end at 11, 12 and 13.
    const struct {
        speed_t speed;
        uint8_t address;
        bool answered;
    } cases[] = {
        {B9600, 3, true},  {B600, 3, true},    {B19200, 7, true},
        {B9600, 7, false}, {B19200, 3, false}, {B9600, 1, false},
    };
    uint8_t sequence = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "address " << int(c.address) << " speed " << c.speed);
        line.SetBaud(c.speed);
        ++sequence;
        line.Send(Request(c.address, sequence, 103, {0, 32, 32, sequence, sequence}));
        const std::vector<uint8_t> bytes = line.Receive(c.answered ? 1000 : 50);
        EXPECT_EQ(Check(bytes, c.address, sequence, answer) == FrameError::None, c.answered);
    }
    // Each module took only the writes it answered.
    EXPECT_EQ(bus->Register(32, 0), 11);
    EXPECT_EQ(bus->Register(32, 2), 12);
    EXPECT_EQ(bus->Register(32, 1), 13);
    const sim::SimulatorCounters counters = bus->Counters();
    // The wrong rates are 9600 for address 7 and 19200 for address 3. Address 1, which no module
    // holds, is called twice: once over UDP and once in the last row.
    EXPECT_EQ(counters.wrongBaud, 2u);
    EXPECT_EQ(counters.otherAddress, 2u);
}

TEST(SimulatorWire, BusModulesKeepTheirOwnStateFilesAndTwinsAreRefused) {
    const testsupport::ScratchDirectory dir;
    const std::string first = dir.PathOf("first.txt");
    const std::string second = dir.PathOf("second.txt");
    fixtures::RunningSimulator::Options options;
    options.modules = {fixtures::RunningSimulator::At(4), fixtures::RunningSimulator::At(5, 8)};
    options.modules[0].stateFile = first;
    options.modules[1].stateFile = second;
    {
        fixtures::RunningSimulator bus(options);
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        UdpClient client(bus.Port());
        ASSERT_TRUE(client.Ok());
        EXPECT_TRUE(client.Send(Request(5, 1, 103, {0, 33, 33, 0x0F, 0x0F})));
        AnswerFrame answer;
        ASSERT_EQ(Check(client.Receive(1000), 5, 1, answer), FrameError::None);
    }
    sim::RegisterFile registers{};
    std::string error;
    ASSERT_EQ(sim::LoadStateFile(first, registers, error), sim::StateLoad::Loaded) << error;
    EXPECT_EQ(registers[63], 4);
    // Still the factory 0xFF: the write to address 5 did not reach the first module's file.
    EXPECT_EQ(registers[33], 0xFF);
    ASSERT_EQ(sim::LoadStateFile(second, registers, error), sim::StateLoad::Loaded) << error;
    EXPECT_EQ(registers[63], 5);
    EXPECT_EQ(registers[62], 8);
    EXPECT_EQ(registers[33], 0x0F);

    // A module at an address and baud rate another already holds could never be reached.
    options.modules[1] = fixtures::RunningSimulator::At(4);
    // Both modules now sit at address 4 with the same default baud rate, so the start must fail.
    fixtures::RunningSimulator twins(options);
    EXPECT_FALSE(twins.Ok());
    EXPECT_NE(twins.Error().find("two modules at address 4"), std::string::npos) << twins.Error();
}

TEST(SimulatorWire, PtyLinkPointsAtTheTerminalWhileServing) {
    // The process id in the name keeps parallel runs apart.
    const std::string link = "/tmp/rt417-sim-test-link-" + std::to_string(::getpid());
    {
        sim::SimulatorOptions o;
        o.udp = false;
        o.pty = true;
        o.ptyLink = link;
        sim::Simulator simulator(o);
        std::string error;
        ASSERT_TRUE(simulator.Open(error)) << error;
        char target[128] = {};
        // readlink adds no terminating zero; the zeroed array and the size less one provide it.
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(simulator.PtyPath(), target);
    }
    struct stat st {};
    // lstat examines the link itself, so a link whose terminal is gone would still be found; stat
    // would report it as missing.
    EXPECT_NE(::lstat(link.c_str(), &st), 0) << "link left behind";
}

TEST(SimulatorWire, StateFileKeepsWritesAndNewAddressAppliesAtNextStart) {
    const testsupport::ScratchDirectory dir;
    fixtures::RunningSimulator::Options options;
    options.stateFile = dir.PathOf("state.txt");
    {
        fixtures::RunningSimulator module(options);
        ASSERT_TRUE(module.Ok()) << module.Error();
        UdpClient client(module.Port());
        ASSERT_TRUE(client.Ok());
        EXPECT_TRUE(client.Send(Request(1, 1, 103, {0, 63, 63, 9, 9})));
        AnswerFrame answer;
        ASSERT_EQ(Check(client.Receive(1000), 1, 1, answer), FrameError::None);
        // Still address 1 until the next start.
        EXPECT_TRUE(client.Send(Request(1, 2, 102, {0, 63, 63, 0, 0})));
        ASSERT_EQ(Check(client.Receive(1000), 1, 2, answer), FrameError::None);
        EXPECT_EQ(answer.d[3], 9);
    }
    {
        // The same options and state file again: the stored 9 is now the active address, so
        // address 1 stays silent.
        fixtures::RunningSimulator module(options);
        ASSERT_TRUE(module.Ok()) << module.Error();
        UdpClient client(module.Port());
        ASSERT_TRUE(client.Ok());
        EXPECT_TRUE(client.Send(Request(1, 3, 100)));
        EXPECT_TRUE(client.Receive(50).empty());
        EXPECT_TRUE(client.Send(Request(9, 4, 100)));
        AnswerFrame answer;
        ASSERT_EQ(Check(client.Receive(1000), 9, 4, answer), FrameError::None);
        EXPECT_EQ(answer.d[1], 0x10); // PWR after the new start
    }
}

TEST(SimulatorWire, StateFileThatCannotBeWrittenIsRefusedAtStart) {
    sim::SimulatorOptions options;
    // Port 0 lets the system choose a free port, so a busy port cannot be the reason Open fails.
    options.udpPort = 0;
    options.stateFile = "/nonexistent-rt417-dir/state.txt";
    sim::Simulator simulator(options);
    std::string error;
    EXPECT_FALSE(simulator.Open(error));
    EXPECT_NE(error.find("/nonexistent-rt417-dir/"), std::string::npos) << error;
}

} // namespace
