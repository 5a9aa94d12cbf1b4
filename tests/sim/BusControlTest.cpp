// The running bus changed from outside: modules added and restarted by control lines, a named
// pipe carrying them, and two modules that answer one request at once colliding on the line.

#include "sim/BusControl.h"
#include "protocol/ModuleCommands.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/UdpFrameClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

namespace {

protocol::RequestFrame RegisterRead(uint8_t address, uint8_t sequence, uint8_t reg) {
    protocol::RequestFrame r;
    r.address = address;
    r.sequence = sequence;
    r.command = protocol::kCmdRegisterRead;
    r.d = {0, reg, reg, 0, 0};
    return r;
}

TEST(BusControl, LinesAddFreshModulesAndRestartThemByAddress) {
    fixtures::RunningSimulator bus({false, "", {fixtures::RunningSimulator::At(7)}, {}});
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    struct Row {
        const char* line;
        bool applied;
        const char* report;
    };
    const Row rows[] = {
        {"add", true, "module 2 added: address 1, baud index 4"},
        {"restart 1", true, "1 module(s) at address 1 restarted"},
        {"restart", true, "every module restarted"},
        {"restart 256", false, "expected"},
        {"add 3", false, "expected"},
        {"bogus", false, "expected"},
    };
    for (const Row& row : rows) {
        std::string report;
        EXPECT_EQ(sim::ApplyControlLine(bus.Simulator(), row.line, report), row.applied)
            << row.line;
        EXPECT_NE(report.find(row.report), std::string::npos) << report;
    }
    ASSERT_EQ(bus->ModuleCount(), 2u);
    // A new address written to the added module takes effect at its restart, not before.
    bus->SetRegister(63, 9, 1);
    EXPECT_EQ(bus->ActiveAddress(1), 1);
    EXPECT_EQ(bus->RestartModules(1), 1u);
    EXPECT_EQ(bus->ActiveAddress(1), 9);
    EXPECT_EQ(bus->ActiveAddress(0), 7);
}

TEST(BusControl, TwoModulesAnsweringOneRequestCollideIntoADamagedAnswer) {
    fixtures::RunningSimulator bus({false, "", {fixtures::RunningSimulator::At(7)}, {}});
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::UdpFrameClient client(bus.Port());
    ASSERT_TRUE(client.Ok());
    bus->AddModule();
    ASSERT_TRUE(client.Send(RegisterRead(1, 1, 63)));
    std::vector<uint8_t> answer = client.Receive(500);
    protocol::AnswerFrame frame;
    ASSERT_EQ(answer.size(), protocol::kAnswerSize);
    EXPECT_EQ(protocol::DecodeAnswer(answer.data(), answer.size(), 1, 1, frame),
              protocol::FrameError::None);

    // Two alike modules give alike answers; overlaid, they are still no answer at all.
    bus->AddModule();
    ASSERT_TRUE(client.Send(RegisterRead(1, 2, 63)));
    answer = client.Receive(500);
    ASSERT_EQ(answer.size(), protocol::kAnswerSize);
    EXPECT_NE(protocol::DecodeAnswer(answer.data(), answer.size(), 1, 2, frame),
              protocol::FrameError::None);
    // The module alone at its address still answers whole.
    ASSERT_TRUE(client.Send(RegisterRead(7, 3, 63)));
    answer = client.Receive(500);
    EXPECT_EQ(protocol::DecodeAnswer(answer.data(), answer.size(), 7, 3, frame),
              protocol::FrameError::None);
}

TEST(BusControl, ThePipeCarriesLinesWrittenInPiecesAndSurvivesItsWritersClosing) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    sim::ControlPipe pipe;
    std::string error;
    ASSERT_TRUE(pipe.Open(scratch.PathOf("control"), error)) << error;
    platform::StopEvent stop;
    std::ostringstream out;
    std::ostringstream err;
    std::thread serving([&] { sim::ServeControlPipe(bus.Simulator(), pipe, stop, out, err); });
    for (const char* piece : {"ad", "d\n", "nonsense\n", "add\n"}) {
        const int writer = ::open(scratch.PathOf("control").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, piece, std::strlen(piece)),
                  static_cast<ssize_t>(std::strlen(piece)));
        ::close(writer);
    }
    for (int i = 0; i < 200 && bus->ModuleCount() < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop.Raise();
    serving.join();
    EXPECT_EQ(bus->ModuleCount(), 3u);
    EXPECT_NE(out.str().find("module 3 added"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find("\"nonsense\""), std::string::npos) << err.str();

    // A file that is no named pipe is refused, not replaced.
    scratch.Write("plain", "x");
    sim::ControlPipe other;
    EXPECT_FALSE(other.Open(scratch.PathOf("plain"), error));
    EXPECT_NE(error.find("not a named pipe"), std::string::npos) << error;
}

// A script writing many lines at once loses none of them; only a line that never ends is dropped
// once it passes 4096 bytes, and the lines after it are read again.
TEST(BusControl, ManyLinesAtOnceAreAllTakenAndAnEndlessLineIsDropped) {
    testsupport::ScratchDirectory scratch;
    sim::ControlPipe pipe;
    std::string error;
    ASSERT_TRUE(pipe.Open(scratch.PathOf("control"), error)) << error;
    const auto writeAll = [&](const std::string& text) {
        const int writer = ::open(scratch.PathOf("control").c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(writer);
    };
    std::string many;
    for (int i = 0; i < 600; ++i) {
        many += "restart " + std::to_string(i % 256) + "\n";
    }
    writeAll(many);
    const std::vector<std::string> lines = pipe.TakeLines();
    ASSERT_EQ(lines.size(), 600u);
    EXPECT_EQ(lines.front(), "restart 0");
    EXPECT_EQ(lines.back(), "restart 87");

    writeAll(std::string(5000, 'x'));
    EXPECT_TRUE(pipe.TakeLines().empty());
    writeAll("\nadd\n");
    EXPECT_EQ(pipe.TakeLines(), std::vector<std::string>{"add"});
}

} // namespace
