/*
 * Saves, loads and damages register state files in a scratch directory and checks what comes back.
 * LoadStateFile fills the registers passed in and tells Loaded, Missing and Invalid apart; the
 * tests start from known registers so that a change, or its absence, shows. SaveStateFile is
 * tested together with it, by loading what was written. Error texts are checked for the line
 * number or path they must name.
 */
#include "sim/StateFile.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The fixture is built anew for each test, so each gets its own directory. path_ names a file that
// does not exist until a test writes, saves or links it.
class StateFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = scratch_.Path();
        path_ = scratch_.PathOf("state.txt");
    }
    // The temporary stream is closed at the end of the statement, so the text is complete before
    // the next call reads it.
    void Write(const std::string& text) { std::ofstream(path_) << text; }

    testsupport::ScratchDirectory scratch_;
    std::string dir_;
    std::string path_;
};

TEST_F(StateFile, RoundTripKeepsEveryRegister) {
    sim::RegisterFile saved{};
    for (std::size_t r = 0; r < saved.size(); ++r) {
        // Values run from 255 down to 255 - 3 * 63 = 66, so no two registers are alike and a
        // swapped pair would show.
        saved[r] = static_cast<uint8_t>(255 - 3 * r);
    }
    std::string error;
    ASSERT_TRUE(sim::SaveStateFile(path_, saved, error)) << error;
    sim::RegisterFile loaded = sim::FactoryRegisters();
    ASSERT_EQ(sim::LoadStateFile(path_, loaded, error), sim::StateLoad::Loaded) << error;
    EXPECT_EQ(loaded, saved);
}

TEST_F(StateFile, MissingFileLeavesRegisters) {
    sim::RegisterFile registers = sim::FactoryRegisters();
    std::string error;
    EXPECT_EQ(sim::LoadStateFile(path_, registers, error), sim::StateLoad::Missing);
    EXPECT_EQ(registers, sim::FactoryRegisters());
}

TEST_F(StateFile, PartialFileChangesOnlyItsRegisters) {
    Write("rt417-sim registers 1\n# comment\n63 9\r\n\n0 1\n");
    sim::RegisterFile registers = sim::FactoryRegisters();
    std::string error;
    ASSERT_EQ(sim::LoadStateFile(path_, registers, error), sim::StateLoad::Loaded) << error;
    sim::RegisterFile expected = sim::FactoryRegisters();
    expected[63] = 9;
    expected[0] = 1;
    EXPECT_EQ(registers, expected);
}

TEST_F(StateFile, DamagedFileIsRefusedWithItsLineAndChangesNothing) {
    const struct {
        const char* text;
        const char* mention;
    } cases[] = {
        {"rt417-sim registers 1\n63 9\n64 1\n", ":3:"},
        {"rt417-sim registers 1\n5 256\n", ":2:"},
        {"rt417-sim registers 1\n5 1 2\n", ":2:"},
        {"rt417-sim registers 1\nfive 1\n", ":2:"},
        {"rt417-sim registers 1\n-4294967295 5\n", ":2:"}, // would wrap to register 1
        {"rt417-sim registers 1\n+5 1\n", ":2:"},
        {"# saved by hand\n[Připojení]\n", ":2: not a state file"},
        {"[Připojení]\n", "not a state file"},
        {"", "empty"},
        {"rt417-sim registers 1\n5 1\n# again\n5 2\n", ":4: register 5 again (first on line 2)"},
        {"rt417-sim registers 1\n\x01\x02\x03 1234567890123456789012345678901234567890XYZ\n",
         "found \"\x01\x02\x03 123456789012345678901234567890123456...\""},
    };
    for (const auto& c : cases) {
        Write(c.text);
        // Registers start from the factory values in each case. In the first, the valid line "63
        // 9" comes before the bad one, so a loader that applied lines as it read them would fail
        // the last check.
        sim::RegisterFile registers = sim::FactoryRegisters();
        std::string error;
        EXPECT_EQ(sim::LoadStateFile(path_, registers, error), sim::StateLoad::Invalid) << c.text;
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
        EXPECT_EQ(registers, sim::FactoryRegisters()) << c.text;
    }
}

TEST_F(StateFile, IsReadAsWrittenAndToldWhenASaveWouldChangeIt) {
    Write("\xEF\xBB\xBFrt417-sim registers 1\r\n# comment\r\n63 7\r\n2 9\r\n");
    sim::RegisterFile registers = sim::FactoryRegisters();
    std::string error;
    ASSERT_EQ(sim::LoadStateFile(path_, registers, error), sim::StateLoad::Loaded) << error;
    EXPECT_EQ(registers[63], 7);
    EXPECT_EQ(registers[2], 9);
    // The values match, but the byte order mark and CRLF line ends do not, so the check concerns
    // the text of the file and not the registers alone.
    EXPECT_FALSE(sim::IsInSavedForm(path_, registers));
    ASSERT_TRUE(sim::SaveStateFile(path_, registers, error)) << error;
    EXPECT_TRUE(sim::IsInSavedForm(path_, registers));

    sim::RegisterFile untouched = sim::FactoryRegisters();
    // A path that exists but cannot be read as a file is Invalid, not Missing.
    EXPECT_EQ(sim::LoadStateFile(dir_, untouched, error), sim::StateLoad::Invalid);
    EXPECT_EQ(error, dir_ + ": Is a directory");
}

TEST_F(StateFile, SaveWritesThroughASymbolicLink) {
    const std::string real = dir_ + "/real-state.txt";
    // The target does not exist yet, so the save must create it through the link. A relative
    // target is resolved from the link's directory.
    ASSERT_EQ(::symlink("real-state.txt", path_.c_str()), 0); // relative, as users write them
    std::string error;
    sim::RegisterFile saved = sim::FactoryRegisters();
    saved[63] = 7;
    ASSERT_TRUE(sim::SaveStateFile(path_, saved, error)) << error;
    struct stat info {};
    ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
    sim::RegisterFile loaded{};
    EXPECT_EQ(sim::LoadStateFile(real, loaded, error), sim::StateLoad::Loaded) << error;
    EXPECT_EQ(loaded, saved);
    std::remove(real.c_str());
}

TEST_F(StateFile, FailedSaveKeepsTheOldFile) {
    std::string error;
    ASSERT_TRUE(sim::SaveStateFile(path_, sim::FactoryRegisters(), error));
    // A file nobody may write is not replaced behind its back (not even by root).
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    // All zeros differ from the factory values, so a save that wrote after all would show in the
    // final load.
    sim::RegisterFile other{};
    EXPECT_FALSE(sim::SaveStateFile(path_, other, error));
    EXPECT_NE(error.find(path_), std::string::npos) << error;
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    sim::RegisterFile loaded{};
    ASSERT_EQ(sim::LoadStateFile(path_, loaded, error), sim::StateLoad::Loaded);
    EXPECT_EQ(loaded, sim::FactoryRegisters());
}

} // namespace
