// rt417ctl as a user runs it: the program itself, with the real drivers, against simulated
// modules over UDP on 127.0.0.1 and over a pseudo-terminal.

#include "tests/cli/RunCtl.h"
#include "tests/fixtures/RunningSimulator.h"
#include "tests/support/ScratchDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The path of the program under test. Most tests go through RunCtl or Ctl; this string serves the
// two places that start the program themselves, the shell line writing to /dev/full and the fork
// in Interrupted.
const std::string kCtl = CtlProgram();

// A file that cannot be opened gives an empty string, not an error, so a test learns of a missing
// file from the expectation on its text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before a test starts the program on it. An existing file is truncated, so a test can rewrite one
// settings path again and again.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The wire decides three things that must agree: whether the simulator opens a pseudo-terminal,
// which --link the program gets, and which environment it runs in.
enum class Wire { Udp, Pty };

// Runs rt417ctl against a simulator over one wire: the link options come first.
class Ctl {
public:
    // The simulator is held by reference and must outlive this object. The tests declare the bus
    // first, so it is destroyed last.
    Ctl(Wire wire, fixtures::RunningSimulator& bus) : wire_(wire), bus_(bus) {}

    ProgramRun operator()(std::vector<std::string> args, uint8_t address = 1,
                          const char* baud = "9600") const {
        std::vector<std::string> all = LinkArgs();
        all.insert(all.end(), {"--address", std::to_string(address), "--baud", baud});
        all.insert(all.end(), args.begin(), args.end());
        ProgramRun run = RunCtl(all, Environment());
        // The serial driver allows the module 50 ms beyond the wire time; a machine running
        // parallel builds sometimes keeps the simulator's thread waiting longer. A time-out
        // (code 11) is not what these runs check, so a run that met one is repeated, twice at
        // most.
        for (int retry = 0;
             retry < 2 && run.status == 1 && run.err.find("(kód 11)") != std::string::npos;
             ++retry) {
            // The new result replaces the earlier one, but what the earlier run did to the module
            // stays. Registers may already be written and the answer counter already raised when
            // the repeated run starts.
            run = RunCtl(all, Environment());
        }
        // After two repeats a time-out is returned as it is, so a module that truly does not
        // answer still fails the test.
        return run;
    }
    // Goes together with Environment: over the pseudo-terminal these options name com:1, and the
    // environment says which device that is.
    std::vector<std::string> LinkArgs() const {
        if (wire_ == Wire::Udp) {
            // A long UDP time-out for the same reason as the repetition below.
            return {"--link", "lan:127.0.0.1:" + std::to_string(bus_.Port()), "--timeout", "1000"};
        }
        return {"--link", "com:1"};
    }
    std::vector<std::string> Environment() const {
        if (wire_ == Wire::Udp) {
            return {};
        }
        // Points com:1 at the simulator's pseudo-terminal, whose path differs between runs.
        // Without it the program would look for a real first serial port.
        return {"RT417_LSER418_COM1=" + bus_.PtyPath()};
    }

private:
    Wire wire_;
    fixtures::RunningSimulator& bus_;
};

// A test reads this counter before and after runs that must be refused. Equal readings mean that
// the simulator answered no request in between, so the refusal came before any exchange with a
// module.
uint64_t Answered(fixtures::RunningSimulator& bus) {
    return bus->Counters().answered;
}

class CtlOnWire : public testing::TestWithParam<Wire> {
protected:
    // Sets just the wire and leaves the other options at their defaults, so a test can add modules
    // to the result before it starts the simulator. GetParam is valid only while a parameterized
    // test runs.
    fixtures::RunningSimulator::Options Options() const {
        fixtures::RunningSimulator::Options options;
        options.pty = GetParam() == Wire::Pty;
        return options;
    }
};

// One simulator serves the whole sequence while each run is a new process. Values set through
// bus-> therefore stay for the runs that follow, until a later step changes them.
TEST_P(CtlOnWire, IdentInputsOutputsFrequencyAndStatus) {
    fixtures::RunningSimulator bus(Options());
    // An assertion that ends the test, as are the ones like it below: without a running simulator
    // each later failure would only hide this one.
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(GetParam(), bus);

    ProgramRun run = ctl({"ident"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "RT417SIM v.1.02\n");
    run = ctl({"ident", "--json"});
    // Must end the test on failure, because parsing an error run's empty output as JSON would
    // throw before the reason is printed.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["ident"], "RT417SIM v.1.02");

    // Register 33 holds din_negation, as the configuration test below shows by writing 0x5A there.
    // It is cleared so that the pinned levels come through unchanged.
    bus->SetRegister(33, 0); // no input negation
    // 0xA5 is 1010 0101 in binary, so bits 0, 2, 5 and 7 are set. The pattern is the same read
    // from either end, so the text expected below has DIN0, DIN2, DIN5 and DIN7 at 1.
    bus->PinInputs(0xA5);
    run = ctl({"inputs"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "DIN0 1\nDIN1 0\nDIN2 1\nDIN3 0\nDIN4 0\nDIN5 1\nDIN6 0\nDIN7 1\n");
    // The option stands before the command here and after it in the ident run above; both places
    // must work.
    run = ctl({"--json", "inputs"});
    EXPECT_EQ(nlohmann::json::parse(run.out)["value"], 0xA5);
    EXPECT_EQ(nlohmann::json::parse(run.out)["DIN0"], true);
    EXPECT_EQ(nlohmann::json::parse(run.out)["DIN1"], false);

    // 0x81 sets bits 0 and 7, the two ends of the output byte. The written value is checked in the
    // simulator as well as in the program's own message.
    run = ctl({"outputs", "0x81"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(bus->WrittenOutputs(), 0x81);
    EXPECT_EQ(run.out, "Data zapsána: DOUT0-DOUT7 = 0x81\n");

    bus->PinFrequency(1234.5);
    run = ctl({"freq"});
    EXPECT_EQ(run.status, 0) << run.err;
    // rfind with position 0 can match only at the start of the string, so a result of 0 means
    // "begins with". The tests use this form wherever the rest of a text is left open.
    EXPECT_EQ(run.out.rfind("Frekvence  [Hz]   1234.5", 0), 0u) << run.out;
    // 1 / 1234.5 is 0.00081004..., so the expected text stops after the digits that do not depend
    // on how many places are printed.
    EXPECT_NE(run.out.find("\nPerioda  [s]      0.00081"), std::string::npos) << run.out;
    // No step has changed k1 or k2 so far, so the converted value equals the frequency.
    EXPECT_NE(run.out.find("\nPřepočet          1234.5"), std::string::npos) << run.out;
    run = ctl({"freq", "--csv", "--count", "2", "--interval", "20"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
        rows.push_back(line);
    }
    // One header and two samples make three rows. The assertion guards the indexing of rows below.
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // The names of the JSON document and of the bridge's payload.
    EXPECT_EQ(rows[0], "time,frequency,period,converted");
    // The converted value is the last column and has no comma after it, so a match with commas on
    // both sides is the frequency, between time and period.
    EXPECT_NE(rows[2].find(",1234.5,"), std::string::npos) << rows[2];
    run = ctl({"freq", "--json"});
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(run.out)["frequency"].get<double>(), 1234.5);

    // 0x80000074 has bits 2, 4, 5, 6 and 31 set. The table must therefore show PRF (bit 2) and
    // ERR24 (bit 6) as 1, FN (bit 1) as 0, and the unnamed bit 31 as 1 too.
    bus->SetStatusWord(0x80000074);
    run = ctl({"status"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("status 0x80000074\n 0  ---   0\n 1  FN    0\n 2  PRF   1\n", 0), 0u)
        << run.out;
    EXPECT_NE(run.out.find("\n 6  ERR24 1\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\n31  ---   1\n"), std::string::npos) << run.out;
    // The word still holds 0x80000074 when this run starts, yet the document must give 0: with
    // --clear it reports the state after clearing. The last check reads the same from the
    // simulator.
    run = ctl({"status", "--clear", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    const nlohmann::json status = nlohmann::json::parse(run.out);
    EXPECT_EQ(status["value"], 0);
    EXPECT_EQ(status["bits"]["PWR"], false);
    EXPECT_EQ(status["bits"].size(), 5u); // the named bits only
    EXPECT_EQ(bus->StatusWord(), 0u);
}

TEST_P(CtlOnWire, ConfigSetTakesEveryKindOfValue) {
    fixtures::RunningSimulator bus(Options());
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(GetParam(), bus);

    // Mixes the forms a value can take: decimal numbers, a rate, a range with its unit, a function
    // name, and hexadecimal written both as 0x5A and as $81.
    ProgramRun run = ctl({"config", "set", "k1=1000", "baud=19200", "frequency_range=1kHz",
                          "dout1_function=comparator", "dout2_activation=8388607",
                          "din_negation=0x5A", "dout_initial=$81", "address=7"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The old values are the module's before this run; a run repeated after a time-out (see
    // Ctl) finds some already written, so only the new ones are held to.
    const std::regex changes("k1: \\S+ -> 1000\nbaud: \\S+ -> 19200\n"
                             "frequency_range: \\S+ -> 1kHz\n"
                             "dout1_function: \\S+ -> comparator\n"
                             "dout2_activation: \\S+ -> 8388607\ndin_negation: \\S+ -> 0x5A\n"
                             "dout_initial: \\S+ -> 0x81\naddress: \\S+ -> 7\n");
    // A search and not a full match, because the output also holds the note on the next power-up
    // that is checked below. The lines are expected in the order of the arguments.
    EXPECT_TRUE(std::regex_search(run.out, changes)) << run.out;
    EXPECT_NE(run.out.find("příštího zapnutí"), std::string::npos) << run.out;
    // A copy of the module's registers, taken once, so the checks below all look at one state.
    const sim::RegisterFile r = bus->Registers();
    // 1000 is 0x03E8 and is stored low byte first: 0xE8 in register 2, 0x03 in register 3.
    EXPECT_EQ(r[2], 0xE8);
    EXPECT_EQ(r[3], 0x03);
    // The rate is stored as its place in the list 600, 1200, 2400, 4800, 9600, 19200 and so on,
    // counted from 0, so 19200 is 5.
    EXPECT_EQ(r[62], 5);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[16], 1);
    // 8388607 is 0x7FFFFF, the largest limit the program writes. It takes three registers, low
    // byte first: 0xFF, 0xFF, 0x7F.
    EXPECT_EQ(r[29], 0xFF);
    EXPECT_EQ(r[30], 0xFF);
    EXPECT_EQ(r[31], 0x7F);
    EXPECT_EQ(r[33], 0x5A);
    EXPECT_EQ(r[32], 0x81);
    EXPECT_EQ(r[63], 7);

    // Wrong names or values send nothing at all.
    const uint64_t before = Answered(bus);
    // An unknown setting, a value one above the limit of 1000, a rate not in the list, a word that
    // is no function and a name without a value. The last entry, k1=2, is valid alone and only
    // stands for the case of one setting given twice.
    for (const char* bad : {"k3=1", "k1=1001", "baud=9601", "dout0_function=on", "k1", "k1=2"}) {
        SCOPED_TRACE(bad);
        // bad is a char pointer, so it is compared with a std::string; comparing two pointers
        // would compare addresses and not the text.
        run = bad == std::string("k1=2") ? ctl({"config", "set", "k1=2", "k1=3"})
                                         : ctl({"config", "set", bad});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err.rfind("rt417ctl: ", 0), 0u) << run.err;
    }
    EXPECT_EQ(Answered(bus), before);
}

TEST_P(CtlOnWire, ScanFindsModulesAtTheirAddressesAndBaudRates) {
    fixtures::RunningSimulator::Options options = Options();
    // The second argument is the place in the list of rates, counted as in register 62: 1 is 1200,
    // 4 is 9600, 5 is 19200.
    options.modules = {fixtures::RunningSimulator::At(2, 1), fixtures::RunningSimulator::At(5, 4),
                       fixtures::RunningSimulator::At(8, 5)}; // 1200, 9600, 19200 Bd
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(GetParam(), bus);

    // The expectations differ by wire because only the serial link has a rate that the scan can
    // try. Over the pseudo-terminal each module must be found at its own rate.
    if (GetParam() == Wire::Pty) {
        const ProgramRun run = ctl({"scan", "--addresses", "0-9", "--bauds", "1200,9600,19200"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "adresa 2, 1200 Bd: RT417SIM v.1.02\n"
                           "adresa 5, 9600 Bd: RT417SIM v.1.02\n"
                           "adresa 8, 19200 Bd: RT417SIM v.1.02\n");
        EXPECT_TRUE(run.err.empty()) << run.err; // no progress when not a terminal
    } else {
        // UDP carries no baud rate: every module answers at once, each is reported once, and
        // its rate is not told.
        ProgramRun run =
            ctl({"scan", "--addresses", "0-9", "--timeout", "20", "--json", "--bauds", "all"});
        EXPECT_EQ(run.status, 0) << run.err;
        // The remark goes to standard error, so standard output holds nothing but the JSON
        // document that is parsed next.
        EXPECT_EQ(run.err, "rt417ctl: přes převodník LAN nelze rychlost modulu zjistit, každý "
                           "modul se hledá jednou\n");
        const nlohmann::json found = nlohmann::json::parse(run.out)["modules"];
        ASSERT_EQ(found.size(), 3u) << run.out;
        EXPECT_EQ(found[1]["address"], 5);
        // The rate is given as null and not left out or filled with the rate of the link, so a
        // script can tell "unknown" from a real value.
        EXPECT_TRUE(found[1]["baud"].is_null());
        EXPECT_EQ(found[1]["ident"], "RT417SIM v.1.02");
    }

    // The range leaves out the module at address 2, so the first hit is address 5. The module at 8
    // lies in the range as well, and its absence from the output shows that the scan stopped.
    ProgramRun run = ctl({"scan", "--addresses", "3-9", "--first", "--timeout", "20"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, GetParam() == Wire::Pty
                           ? "adresa 5, 9600 Bd: RT417SIM v.1.02\n"
                           : "adresa 5, rychlost nelze přes LAN zjistit: RT417SIM v.1.02\n");

    run = ctl({"scan", "--addresses", "9", "--timeout", "20"});
    // A scan that ran but found nothing ends with 1, as other failures of a module or link do; 2
    // is kept for wrong usage.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_EQ(run.err.rfind("rt417ctl: žádný modul neodpověděl (rozhraní ", 0), 0u) << run.err;
}

// The function gives the suffix of each test's name. Without it the two wires would appear as 0
// and 1; the names must be unique and hold letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Wires, CtlOnWire, testing::Values(Wire::Udp, Wire::Pty),
                         [](const testing::TestParamInfo<Wire>& info) {
                             return info.param == Wire::Udp ? "Udp" : "Pty";
                         });

TEST(CtlProfile, SavedFromOneModuleLoadsIntoTheNextAndDiffsEqual) {
    fixtures::RunningSimulator::Options options;
    options.modules = {fixtures::RunningSimulator::At(1), fixtures::RunningSimulator::At(2)};
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string profile = scratch.PathOf("line-a.profile");

    // Everything below compares with these values, so a failed write ends the test. Storing 38400
    // Bd does not disturb the later runs, since UDP carries no rate.
    ASSERT_EQ(
        ctl({"config", "set", "k1=250", "k2=3", "dout0_function=comparator",
             "dout0_activation=1000", "dout0_deactivation=900", "dout_negation=0x0F", "baud=38400"})
            .status,
        0);
    ProgramRun run = ctl({"config", "save", profile});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Profil uložen: " + profile + "\n");
    const std::string text = ReadFile(profile);
    // The header gives 9600 Bd, the rate of the link used for the run, although the setting
    // baud=38400 has just been stored in the module.
    EXPECT_EQ(text.rfind("rt417-profile 1\n# modul RT417SIM v.1.02, adresa 1, 9600 Bd", 0), 0u)
        << text;
    // What config show prints must equal the saved file from the address line on. The position is
    // found in the file and used for both texts, so the lines above it must have the same length
    // in both.
    EXPECT_EQ(ctl({"config", "show"}).out.substr(text.find("\naddress")),
              text.substr(text.find("\naddress")));

    // As the tool's window does, a load keeps the module's baud rate unless told otherwise.
    run = ctl({"config", "load", profile, "--keep-address"}, 2);
    ASSERT_EQ(run.status, 0) << run.err;
    // Module 2 still has its starting k1 of 1, so the load reports the change to the value taken
    // over from module 1.
    EXPECT_NE(run.out.find("k1: 1 -> 250\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("baud"), std::string::npos) << run.out;
    // Registers takes the place of the module in options.modules, not its address: 1 is the module
    // at address 2. The 4 in register 62 stands for 9600 Bd.
    EXPECT_EQ(bus->Registers(1)[62], 4);
    run = ctl({"config", "load", profile, "--keep-address", "--change-baud"}, 2);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("k1: 1 -> 250\n"), std::string::npos) << run.out; // already written
    EXPECT_NE(run.out.find("baud: 9600 -> 38400\n"), std::string::npos) << run.out;
    // The address must not be reported, since --keep-address leaves it out of the load.
    EXPECT_EQ(run.out.find("address"), std::string::npos) << run.out;
    sim::RegisterFile first = bus->Registers(0);
    sim::RegisterFile second = bus->Registers(1);
    EXPECT_EQ(second[63], 2);
    // Register 63 holds the address, the one difference the loads were told to keep. With it made
    // equal, the whole register files can be compared, so a setting missed by save or load would
    // show up here.
    second[63] = first[63];
    EXPECT_EQ(second, first);

    // The profile's address differs from the second module's own, which load kept.
    run = ctl({"config", "diff", profile}, 2);
    // diff tells its result by status: 0 for equal and 3 for different, apart from 1 and 2, which
    // mean that the comparison did not take place.
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.out, "address: modul 2, profil 1\n");
    run = ctl({"config", "diff", profile, "--keep-address"}, 2);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(ctl({"config", "set", "address=1"}, 2).status, 0);
    // The module is still asked at address 2 although address 1 is now stored in it: the new
    // address is in its registers but not yet in use on the bus.
    run = ctl({"config", "diff", profile}, 2);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Modul odpovídá profilu " + profile + ".\n");

    ASSERT_EQ(ctl({"config", "set", "k2=4"}, 2).status, 0);
    run = ctl({"--json", "config", "diff", profile}, 2);
    EXPECT_EQ(run.status, 3);
    const nlohmann::json diff = nlohmann::json::parse(run.out);
    EXPECT_FALSE(diff["equal"].get<bool>());
    EXPECT_EQ(diff["differences"]["k2"]["module"], 4);
    EXPECT_EQ(diff["differences"]["k2"]["profile"], 3);
    // Settings that agree are left out, so k2 is the whole list.
    EXPECT_EQ(diff["differences"].size(), 1u);
}

TEST(CtlProfile, BadProfileIsRefusedWithItsLineAndNothingIsSent) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string profile = scratch.PathOf("bad.profile");
    // The output of config show is itself a valid profile, which gives the test a good file to
    // spoil in one place.
    std::string text = ctl({"config", "show"}).out;
    // Replaces the 7 characters of "k1 = 1" with its line end. 65536 is one more than two
    // registers can hold. A profile may carry up to 65535, beyond the 1000 that can be written,
    // because save records what a module holds.
    text.replace(text.find("k1 = 1\n"), 7, "k1 = 65536\n");
    WriteFile(profile, text);
    const uint64_t before = Answered(bus);

    // Both commands must read the whole profile before they open an exchange with the module.
    for (const char* command : {"load", "diff"}) {
        SCOPED_TRACE(command);
        const ProgramRun run = ctl({"config", command, profile});
        EXPECT_EQ(run.status, 2);
        // The 6 is the line in the file: two header lines, then address, baud, frequency_range and
        // k1.
        EXPECT_EQ(run.err, "rt417ctl: " + profile +
                               ":6: hodnota \"65536\" nastavení k1 musí být v rozsahu 0-65535\n");
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(Answered(bus), before);
    // Register 2 is the low byte of k1 and still has its starting value.
    EXPECT_EQ(bus->Register(2), 1);
}

TEST(CtlProfile, WhatAModuleHoldsIsSavedAndComparedButNeverWritten) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string profile = scratch.PathOf("held.profile");
    // Values no dialog writes: K1 65535, K2 0, baud index 9, a limit of 2^24 - 1 and an unused
    // bit of the frequency range.
    for (const auto& [reg, value] : std::vector<std::pair<uint8_t, uint8_t>>{{2, 0xFF},
                                                                             {3, 0xFF},
                                                                             {5, 0},
                                                                             {6, 0},
                                                                             {62, 9},
                                                                             {13, 0xFF},
                                                                             {14, 0xFF},
                                                                             {15, 0xFF},
                                                                             {0, 0x03}}) {
        // Writes straight into the simulated module, past the checks of the program. Registers 2-3
        // are k1, 5-6 are k2, 13-15 are the activation limit of output 0 and 62 is the rate. The
        // value 3 in register 0 is the 1 of the 1 kHz range plus the unused bit.
        bus->SetRegister(reg, value);
    }
    // One warning for each value that could be saved but not loaded, in the order of the profile.
    // Index 9 is one past the list, whose nine rates end with 115200 at index 8. The unused range
    // bit gets no warning.
    const std::string warnings =
        "rt417ctl: varování: profil má baud = index9 (zapsat lze jen 600, 1200, 2400, 4800, "
        "9600, 19200, 38400, 57600, 115200 Bd), config load tuto hodnotu nezapíše\n"
        "rt417ctl: varování: profil má k1 = 65535 (zapsat lze jen 1-1000), config load tuto "
        "hodnotu nezapíše\n"
        "rt417ctl: varování: profil má k2 = 0 (zapsat lze jen 1-1000), config load tuto hodnotu "
        "nezapíše\n"
        "rt417ctl: varování: profil má dout0_activation = 16777215 (zapsat lze jen 0-8388607), "
        "config load tuto hodnotu nezapíše\n";

    ProgramRun run = ctl({"config", "save", profile});
    ASSERT_EQ(run.status, 0) << run.err;
    // Saving succeeds in spite of the warnings: they go to standard error and the status stays 0.
    EXPECT_EQ(run.err, warnings);
    const std::string text = ReadFile(profile);
    // A value outside the list of rates is saved as index9, so it is neither lost nor replaced by
    // a valid rate.
    EXPECT_NE(text.find("baud = index9\nfrequency_range = 1kHz\nk1 = 65535\nk2 = 0\n"),
              std::string::npos)
        << text;

    // The same module compares equal, the unused bit included; both sides are named.
    run = ctl({"config", "diff", profile});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Modul odpovídá profilu " + profile + ".\n");
    EXPECT_NE(run.err.find("profil má k1 = 65535 (zapsat lze jen 1-1000)"), std::string::npos)
        << run.err;
    run = ctl({"--json", "config", "show"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["baud"], "index9");
    EXPECT_EQ(nlohmann::json::parse(run.out)["k1"], 65535);

    const uint64_t before = Answered(bus);
    // With --keep-baud the rate is not to be written, so index9 is no obstacle and does not appear
    // among the errors. The three others are refused together in one run, not one after another.
    run = ctl({"config", "load", profile, "--keep-address", "--keep-baud"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rt417ctl: " + profile +
                           ": nelze zapsat k1 = 65535 (zapsat lze jen 1-1000)\n"
                           "rt417ctl: " +
                           profile +
                           ": nelze zapsat k2 = 0 (zapsat lze jen 1-1000)\n"
                           "rt417ctl: " +
                           profile +
                           ": nelze zapsat dout0_activation = 16777215 "
                           "(zapsat lze jen 0-8388607)\n");
    // The refusal comes before the first request, so the valid settings of the profile are not
    // written either.
    EXPECT_EQ(Answered(bus), before);
}

TEST(CtlExitStatus, UsageLinkAndModuleFailures) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    const std::string lan = "lan:127.0.0.1:" + std::to_string(bus.Port());

    // Help needs no link, so these runs are given none.
    ProgramRun run = RunCtl({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("scan"), std::string::npos) << run.out;
    run = RunCtl({"config", "load", "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--keep-address"), std::string::npos) << run.out;

    // Each line has one mistake, with the rest valid so that nothing else can cause the refusal.
    // Several sit just past a limit: address 256 for one byte, outputs 0x100 for eight bits, count
    // 0, port 0. Others are a reversed range, 9-3, and a list with one wrong rate.
    const std::vector<std::vector<std::string>> usage = {
        {},
        {"--link", lan},
        {"--link", lan, "bogus"},
        {"--link", lan, "ident", "--bogus"},
        {"--link", "lan:127.0.0.1:0", "ident"},
        {"--link", "serial", "ident"},
        {"--link", lan, "--address", "256", "ident"},
        {"--link", lan, "--baud", "9601", "ident"},
        {"--link", lan, "--timeout", "-1", "ident"},
        {"--link", lan, "outputs", "0x100"},
        {"--link", lan, "config"},
        {"--link", lan, "config", "save"},
        {"--link", lan, "scan", "--addresses", "9-3"},
        {"--link", lan, "scan", "--bauds", "9600,1"},
        {"--link", lan, "freq", "--count", "0"},
        {"--settings", "/nonexistent-rt417/W_rt417.ini", "ident"},
    };
    const uint64_t before = Answered(bus);
    for (const auto& args : usage) {
        std::string joined;
        for (const std::string& arg : args) {
            joined += arg + " ";
        }
        // Names the command line in a failure report, as the loop would otherwise not show which
        // case failed.
        SCOPED_TRACE(joined);
        run = RunCtl(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("rt417ctl: ", 0), 0u) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(Answered(bus), before);

    // A mistyped option is named as one, with the option meant; its value is no argument.
    const struct {
        std::vector<std::string> args;
        // Only the beginning of the message is compared. For --xyzzy no option is close enough to
        // suggest, so the expected text ends at the bracket that opens something other than a
        // suggestion.
        std::string message;
    } mistyped[] = {
        {{"--lnk", lan, "ident"}, "rt417ctl: neznámá volba \"--lnk\" (možná --link)"},
        {{"--link", lan, "--adress", "3", "ident"},
         "rt417ctl: neznámá volba \"--adress\" (možná --address)"},
        {{"--link", lan, "scan", "--frist"},
         "rt417ctl: neznámá volba \"--frist\" (příkaz scan) (možná --first)"},
        {{"--link", lan, "identt"}, "rt417ctl: neznámý příkaz \"identt\" (možná ident)"},
        {{"--link", lan, "ident", "--xyzzy"},
         "rt417ctl: neznámá volba \"--xyzzy\" (příkaz ident) ("},
    };
    for (const auto& c : mistyped) {
        SCOPED_TRACE(c.args.front());
        run = RunCtl(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    }

    // No module at the address: the driver's text, as the tool shows it, its code, and which
    // module on which link.
    for (const char* command : {"ident", "freq", "inputs", "status", "config show"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {"--link", lan, "--timeout", "20", "--address", "9"};
        std::istringstream words(command);
        for (std::string word; words >> word;) {
            args.push_back(word);
        }
        // Called without the Ctl helper, because a time-out is the expected result here and the
        // helper would repeat each run twice more. The 20 ms time-out keeps the five runs short.
        run = RunCtl(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.rfind("rt417ctl: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find("(modul 9 na " + lan + ") (kód 11)"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }

    // A link that cannot be opened, named (with the module asked for, or without, for a scan).
    run = RunCtl({"--link", "com:1", "ident"}, {"RT417_LSER418_COM1=/nonexistent-rt417/tty"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("rt417ctl: Chyba inicializace připojení - ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(modul 1 na com:1)"), std::string::npos) << run.err;
    run = RunCtl({"--link", "com:1", "scan"}, {"RT417_LSER418_COM1=/nonexistent-rt417/tty"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("(rozhraní com:1)"), std::string::npos) << run.err;
}

// Builds a settings file that selects the LAN link, address 1 and 9600 Bd; the caller supplies the
// lines of the LAN section. A hexadecimal escape takes in all hexadecimal digits after it, so an
// edit must not put a digit or a letter from a to f right behind \xF8 or \xED.
std::string SettingsText(const std::string& lanSection) {
    // Windows-1250 bytes: \xF8 = ř, \xED = í.
    return "[P\xF8ipojen\xED]\r\nRozhran\xED=KN-1418\r\nAdresa=1\r\nRychlost=9600\r\n\r\n"
           "[KN-1418]\r\n" +
           lanSection;
}

TEST(CtlSettingsFile, GivesTheLinkButNeverTheFactoryLanAddress) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    const std::string settings = scratch.PathOf("W_rt417.ini");
    WriteFile(settings, SettingsText("IP adresa=127.0.0.1\r\nUDP port=" +
                                     std::to_string(bus.Port()) + "\r\nUDP timeout=100\r\n"));
    // Neither --link nor --address is given, so reaching the simulator shows that both the address
    // and the port were taken from the file.
    ProgramRun run = RunCtl({"--settings", settings, "ident"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "RT417SIM v.1.02\n");

    // A LAN link whose address the file does not give is refused, not sent to a default.
    WriteFile(settings, SettingsText("UDP port=" + std::to_string(bus.Port()) + "\r\n"));
    const uint64_t before = Answered(bus);
    // The port is still right and a module is listening there, so only the missing IP address can
    // cause the refusal.
    run = RunCtl({"--settings", settings, "ident"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("IP adresu"), std::string::npos) << run.err;
    EXPECT_EQ(Answered(bus), before);
}

} // namespace

namespace {

struct UsageCase {
    std::vector<std::string> args;
    // Searched for anywhere in standard error, so a case need not repeat what comes before it.
    std::string errPart; // the reason, naming what was wrong
};

TEST(CtlUsage, EmptyOrBlankValuesAndWrongWordsAreRefusedByNameAndNothingIsSent) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    // Covers empty and blank values, unknown, missing and extra words, and limits. Reading 5
    // registers from 60 would end at 60 + 5 - 1 = 64, one past the last register, 63.
    const UsageCase cases[] = {
        {{"outputs", ""}, "BITS: prázdná hodnota"},
        {{"--address", "", "outputs", "0"}, "--address: prázdná hodnota"},
        {{"-a", " ", "ident"}, "--address: prázdná hodnota"},
        {{"freq", "--count", ""}, "--count: prázdná hodnota"},
        {{"--baud", "", "ident"}, "--baud: prázdná hodnota"},
        {{"--timeout", "", "ident"}, "--timeout: prázdná hodnota"},
        {{"scan", "--addresses", ""}, "--addresses: prázdná hodnota"},
        {{"scan", "--bauds", ""}, "--bauds: prázdná hodnota"},
        {{"--link", "", "ident"}, "--link: prázdná hodnota"},
        {{"--settings", "", "ident"}, "--settings: prázdná hodnota"},
        {{"--retries", "", "ident"}, "--retries: prázdná hodnota"},
        {{"config", "save", ""}, "FILE: prázdná hodnota"},
        {{"bogus"}, "neznámý příkaz \"bogus\""},
        {{"--frob", "ident"}, "neznámá volba \"--frob\""},
        {{"ident", "extra"}, "nadbytečný argument \"extra\" (příkaz ident)"},
        {{"config"}, "chybí příkaz za \"config\" (show, save, load, diff, set;"},
        {{"outputs"}, "chybí BITS (příkaz outputs)"},
        {{"register", "read", "64"}, "REG: hodnota \"64\" musí být číslo v rozsahu 0-63"},
        {{"register", "read", "60", "5"}, "COUNT: registry 60-64 přesahují registr 63"},
        {{"config", "load", "--keep-baud", "--change-baud", "x"}, "se vylučují"},
    };
    const uint64_t before = Answered(bus);
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The cases run behind the helper's valid link, address and rate. An empty --link is thus
        // the second one on the line and must still be refused, not dropped in favour of the
        // first.
        const ProgramRun run = ctl(c.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find(c.errPart), std::string::npos) << run.err;
        // The messages are in Czech. These two English words would show that a general parser text
        // had reached the user in place of the program's own.
        EXPECT_EQ(run.err.find("required"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("expected"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    EXPECT_EQ(Answered(bus), before);
    EXPECT_EQ(bus->WrittenOutputs(), 0);
}

TEST(CtlUsage, HelpOfACommandListsTheLinkOptionsAndVersionStartsNothing) {
    // The version must be given without a link, and also when a command that needs one stands
    // before the option.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--version"}, {"-V"}, {"ident", "--version"}}) {
        const ProgramRun run = RunCtl(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("rt417ctl ", 0), 0u) << run.out;
        EXPECT_TRUE(run.err.empty()) << run.err;
    }
    const ProgramRun run = RunCtl({"freq", "--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option : {"-l,--link", "-a,--address", "-b,--baud", "-t,--timeout",
                               "-r,--retries", "--json", "-w,--watch", "--csv"}) {
        EXPECT_NE(run.out.find(option), std::string::npos) << option << '\n' << run.out;
    }
    // Descriptions start in one column, whatever Czech letters come before them.
    const ProgramRun load = RunCtl({"config", "load", "--help"});
    std::istringstream lines(load.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  FILE", 0) == 0 || line.rfind("  --keep-address", 0) == 0) {
            std::size_t characters = 0;
            std::size_t i = 0;
            // Counts characters, not bytes: in UTF-8 a byte of the form 10xxxxxx continues a
            // character and is not counted. For the two bytes C5 99 of ř, C5 counts and 99 does
            // not. The loop ends with i just behind the 34th character.
            for (; i < line.size() && (characters < 34); ++i) {
                characters += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80 ? 1 : 0;
            }
            // The character after the 34th must begin the description and the one before it must
            // be a blank. On a shorter line i equals the size, where operator[] of a std::string
            // gives a null character.
            EXPECT_NE(line[i], ' ') << line;
            EXPECT_EQ(line[i - 1], ' ') << line;
        }
    }
}

TEST(CtlRetries, LostDatagramsAreRepeatedAndAFailedLoadSaysWhatIsWritten) {
    fixtures::RunningSimulator::Options options;
    // Loses every seventh datagram. A load makes more than thirty requests, so several losses fall
    // into one run and the default number of repeats has to make up for them.
    options.faults.drop.everyNth = 7;
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string profile = scratch.PathOf("p.profile");
    std::string text = ctl({"config", "show", "-t", "100"}).out;
    ASSERT_NE(text.find("k1 = 1\n"), std::string::npos) << text;
    text.replace(text.find("k1 = 1\n"), 7, "k1 = 7\n");
    // The 19 is the length of the text searched for. If either text were absent, find would give
    // npos and replace would throw, which ends the test.
    text.replace(text.find("dout_initial = 0x00"), 19, "dout_initial = 0x0F");
    WriteFile(profile, text);

    ProgramRun run = ctl({"config", "load", profile, "-t", "100"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "k1: 1 -> 7\ndout_initial: 0x00 -> 0x0F\nProfil zapsán, každý bajt ověřen čtením.\n");
    EXPECT_EQ(bus->Register(2), 7);

    // Without repeats a request lost among the writes stops the load there.
    bus->SetFaults({});
    ASSERT_EQ(ctl({"config", "set", "k1=1", "dout_initial=0"}).status, 0);
    sim::FaultOptions faults;
    faults.drop.everyNth = 45; // past the identification and the 31 reads
    // The count starts anew here. Three requests for the identification and 31 reads make 34, so
    // the 45th falls eleven requests into the writing: some settings are done and some are not.
    bus->SetFaults(faults);
    run = ctl({"config", "load", profile, "-t", "100", "--retries", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nezapsána nastavení: "), std::string::npos) << run.err;
    // The address comes last in the order of writing, so it closes the list of what is left.
    EXPECT_NE(run.err.find("dout_negation, address\n"), std::string::npos) << run.err;
    const std::string lan = "lan:127.0.0.1:" + std::to_string(bus.Port());
    EXPECT_NE(run.err.find(", modul 1 na " + lan + ")"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rt417ctl: zapsána nastavení: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("rt417ctl: nezapsána nastavení: "), std::string::npos) << run.err;
    // The command offered to finish the load names the link, address, rate and profile, so the
    // user can run it as it stands. The expected text does not repeat the time-out or the zero
    // retries of this run.
    EXPECT_NE(run.err.find("rt417ctl: dokončí: rt417ctl --link " + lan +
                           " --address 1 --baud 9600 config load " + profile + "\n"),
              std::string::npos)
        << run.err;

    // Every fourth request lost. A lost identification answer is repeated too, by opening the
    // link again: the third command's third identification read is the twelfth request. Run
    // bare, since the helper repeats a run that met a time-out.
    faults.drop.everyNth = 4;
    bus->SetFaults(faults);
    const auto read = [&](const char* retries) {
        return RunCtl({"--link", lan, "--address", "1", "-t", "100", "--retries", retries,
                       "register", "read", "0"});
    };
    // The identification takes three requests, so the read is the fourth, which is lost. With no
    // repeats allowed the command fails.
    EXPECT_EQ(read("0").status, 1); // requests 1-4, the read's answer lost
    // Requests 5-7 identify the module, 8 is the read and is lost, 9 repeats it.
    EXPECT_EQ(read("1").status, 0); // 5-9, the read repeated
    // Requests 10-12 identify the module and the twelfth is lost. The link is opened again and
    // 13-15 identify it anew; then the read, 16, is lost and 17 repeats it.
    run = read("1");                // 10-17, the identification and the read repeated
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(CtlLive, ReadsWhatItCanRegistersWatchesAndHostNames) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);

    // K2 = 0: the module refuses the converted value, frequency and period still come.
    bus->SetRegister(5, 0);
    bus->SetRegister(6, 0);
    bus->PinFrequency(50);
    ProgramRun run = ctl({"freq"});
    // The status reports the failed part although the rest was printed, so a script cannot take
    // the output for complete.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("Frekvence  [Hz]   50"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Perioda  [s]"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Přepočet"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("rt417ctl: Přepočet nelze přečíst: "), std::string::npos) << run.err;
    run = ctl({"freq", "--json"});
    // The key stays in the document with a null value, so a reader finds the same keys whether the
    // conversion worked or not.
    EXPECT_TRUE(nlohmann::json::parse(run.out)["converted"].is_null()) << run.out;

    // Numbers in the shortest form that reads back as the module's decimal.
    bus->SetRegister(5, 1);
    bus->PinFrequency(50265.7);
    run = ctl({"freq", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // 1 / 50265.7 is about 0.000019894. The number is written in its short form, 1.9894e-05, while
    // period_text keeps the decimal text.
    EXPECT_NE(run.out.find("\"period\": 1.9894e-05,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"period_text\": \"0.000019894\""), std::string::npos) << run.out;

    // -v: each frame as it went over the wire, with its time.
    run = ctl({"-v", "ident"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex frames("(\u2192 A5 01 [0-9A-F]{2}( [0-9A-F]{2}){9}\n"
                            "\u2190 5A 01 [0-9A-F]{2}( [0-9A-F]{2}){8} \\(\\d+\\.\\d{3} ms\\)\n)+");
    // The whole of standard error must match, so any line other than a frame fails the test. A
    // request has 12 bytes and its answer 11, and the pair may occur more than once because the
    // identification is read in several exchanges.
    EXPECT_TRUE(std::regex_match(run.err, frames)) << run.err;

    run = ctl({"register", "write", "2", "0x07"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Registr 2 = 0x07, ověřeno čtením\n");
    run = ctl({"register", "read", "2", "2"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each line gives the register, its value in hexadecimal and its value in decimal. Register 3
    // is the high byte of k1 and stays 0, since only register 2 was written.
    EXPECT_EQ(run.out, "2 0x07 7\n3 0x00 0\n");

    bus->SetRegister(33, 0);
    bus->PinInputs(0x03);
    // 0x03 sets bits 0 and 1, so each row must begin its levels with 1,1 and end with six zeros.
    run = ctl({"inputs", "--count", "2", "--interval", "10", "--csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::regex inputsCsv("time,DIN0,DIN1,DIN2,DIN3,DIN4,DIN5,DIN6,DIN7\n"
                               "(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:"
                               "\\d\\d,1,1,0,0,0,0,0,0\n){2}");
    // A full match, so there must be one header and exactly two rows. The time has milliseconds
    // and an offset from UTC, whose sign depends on the time zone of the machine.
    EXPECT_TRUE(std::regex_match(run.out, inputsCsv)) << run.out;
    // The whole word is "value", as in the JSON document and the bridge's payload.
    run = ctl({"status", "--count", "1", "--csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Only the five named bits become columns. The line end in the expected text makes sure that
    // no column follows them.
    EXPECT_EQ(run.out.rfind("time,value,FN,PRF,PWR,RST,ERR24\n", 0), 0u) << run.out;
    run = ctl({"status", "-c", "2", "-i", "10", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    int documents = 0;
    // Each sample must be a complete document on a line of its own, so a script can parse the
    // output line by line while it is still running.
    for (std::string line; std::getline(lines, line); ++documents) {
        EXPECT_TRUE(nlohmann::json::parse(line)["bits"]["PWR"].is_boolean()) << line;
    }
    EXPECT_EQ(documents, 2);

    run = RunCtl({"--link", "lan:localhost:" + std::to_string(bus.Port()), "-a", "1", "-t", "1000",
                  "ident"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "RT417SIM v.1.02\n");
    // The ending .invalid is reserved and never resolves, so the result does not depend on the
    // network of the machine.
    run = RunCtl({"--link", "lan:no-such-host.invalid", "ident"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "rt417ctl: --link: počítač \"no-such-host.invalid\" nebyl nalezen\n");
}

} // namespace

namespace {

TEST(CtlSettingsFile, ValuesTheToolWouldWrapOrReplaceAreRefusedNamingFileKeyAndValue) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    testsupport::ScratchDirectory scratch;
    const std::string settings = scratch.PathOf("W_rt417.ini");
    // A valid LAN section with a running simulator behind it. If a wrong value were ignored or
    // replaced, the program could reach the module and the test would notice.
    const std::string lan = "IP adresa=127.0.0.1\r\nUDP port=" + std::to_string(bus.Port()) +
                            "\r\nUDP timeout=1000\r\n";
    // from and to are bytes of the file in Windows-1250, while reason is UTF-8 as the program
    // prints it. Cut to one byte, 257 would become 1, and 70000 cut to two bytes would become
    // 4464: plausible values that the user never entered.
    const struct {
        std::string from;
        std::string to;
        std::string reason;
    } cases[] = {
        {"Adresa=1", "Adresa=257", "[Připojení] Adresa = 257: mimo rozsah 0-255"},
        {"Adresa=1", "Adresa=x1", "[Připojení] Adresa = x1: není číslo"},
        {"Rozhran\xED=KN-1418", "Rozhran\xED=XYZ", "[Připojení] Rozhraní = XYZ: neznámé rozhraní"},
        {"Rychlost=9600", "Rychlost=9601", "[Připojení] Rychlost = 9601: rychlost, kterou"},
        {"UDP timeout=1000", "UDP timeout=70000", "[KN-1418] UDP timeout = 70000: mimo rozsah"},
    };
    const uint64_t before = Answered(bus);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        std::string text = SettingsText(lan);
        text.replace(text.find(c.from), c.from.size(), c.to);
        WriteFile(settings, text);
        const ProgramRun run = RunCtl({"--settings", settings, "ident"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.rfind("rt417ctl: " + settings + ": " + c.reason, 0), 0u) << run.err;
    }
    EXPECT_EQ(Answered(bus), before);
}

TEST(CtlFiles, ErrorsGiveTheReasonAndPipesServeAsProfiles) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string dir = scratch.PathOf("");
    // A profile or settings file that cannot be read counts as wrong usage and gives 2; a profile
    // that cannot be written is a failure of the run and gives 1. The messages are compared whole.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"config", "diff", dir + "none"}, 2, "rt417ctl: " + dir + "none: soubor neexistuje\n"},
        {{"config", "diff", dir},
         2,
         "rt417ctl: " + dir + ": soubor nelze přečíst: je to složka, ne soubor\n"},
        {{"config", "save", dir},
         1,
         "rt417ctl: " + dir + ": profil nelze zapsat: Na místě souboru je složka.\n"},
        {{"--settings", dir + "none", "ident"},
         2,
         "rt417ctl: soubor nastavení \"" + dir + "none\" nelze použít: soubor neexistuje\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // The helper would add a --link of its own, so the case about the settings file runs with
        // its own arguments alone.
        const ProgramRun run = c.args[0] == "--settings" ? RunCtl(c.args) : ctl(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.err);
    }

    // A FIFO, as a shell's <(...) gives one.
    const std::string fifo = scratch.PathOf("profile.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string profile = ctl({"config", "show"}).out;
    // Opening a FIFO for writing waits until someone opens it for reading, so the writer needs its
    // own thread: on this one it would block before the program is started.
    std::thread writer([&fifo, &profile] { std::ofstream(fifo) << profile; });
    const ProgramRun run = ctl({"config", "diff", fifo});
    // The thread holds references to fifo and profile and must end before they do. Destroying a
    // thread that was not joined would also terminate the whole test program.
    writer.join();
    EXPECT_EQ(run.status, 0) << run.err;
    // A FIFO cannot be rewound, so the match shows that diff reads its profile in one pass from
    // start to end.
    EXPECT_EQ(run.out, "Modul odpovídá profilu " + fifo + ".\n");
}

TEST(CtlFiles, AFailedWriteToStandardOutputIsAFailure) {
    fixtures::RunningSimulator bus;
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const std::string lan = "lan:127.0.0.1:" + std::to_string(bus.Port());
    for (const std::string& command :
         {std::string("config show"), std::string("--version"), std::string("--help")}) {
        SCOPED_TRACE(command);
        // Writes to /dev/full fail as on a full disk. Both outputs are sent there, so the exit
        // status is the only sign of the failure. The line does not go through RunCtl and
        // therefore names the settings file itself.
        const std::string line = kCtl + " --settings " + OwnSettingsFile() + " --link " + lan +
                                 " --timeout 1000 " + command + " >/dev/full 2>&1";
        const int status = std::system(line.c_str());
        // std::system gives a wait status, not an exit code. WEXITSTATUS has a meaning only if the
        // program ended by itself, so that is asserted first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

} // namespace

namespace {

// Runs rt417ctl with args, sends it the signal once its standard output holds marker and gives
// its exit status and standard error.
std::pair<int, std::string> Interrupted(const std::vector<std::string>& args,
                                        const std::string& marker, int signal = SIGINT) {
    int outPipe[2];
    int errPipe[2];
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) {
        // -1 can never be an exit status, so the caller's comparison fails and prints this word as
        // the reason.
        return {-1, "pipe"};
    }
    std::vector<std::string> all = {kCtl, "--settings", OwnSettingsFile()};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers lead into the strings of all, so that vector must not change from here until
    // the child has called execv. The null pointer added at the end is how execv finds the end of
    // the list.
    std::vector<char*> argv;
    for (std::string& arg : all) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // The child puts the write ends of the pipes in place of its outputs and closes the read ends.
    // All its arguments were prepared before the fork, so only system calls remain here. 127 tells
    // that the program could not be started.
    if (pid == 0) {
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::execv(kCtl.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    std::string out;
    char chunk[4096];
    // Searches all the text gathered so far, because the marker may arrive split between two
    // reads. The parent has closed its own write ends, so read gives 0 once the program has ended.
    while (out.find(marker) == std::string::npos) {
        const ssize_t got = ::read(outPipe[0], chunk, sizeof chunk);
        // Leaving without the marker still leads to the signal. That is harmless for a program
        // that has ended: its process number stays taken until waitpid below.
        if (got <= 0) {
            break;
        }
        out.append(chunk, static_cast<std::size_t>(got));
    }
    ::kill(pid, signal);
    // The rest of the output is read and thrown away, so the program cannot block on a full pipe
    // while it finishes its work after the signal.
    while (::read(outPipe[0], chunk, sizeof chunk) > 0) {
    }
    ::close(outPipe[0]);
    std::string err;
    // Read after standard output has closed, so until then the messages wait in the pipe and must
    // fit into its buffer.
    for (ssize_t got; (got = ::read(errPipe[0], chunk, sizeof chunk)) > 0;) {
        err.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program killed by the signal gives -1. An expected 130 therefore also proves that it
    // caught the signal and ended in its own way.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}

TEST(CtlProfile, AnInterruptedLoadFinishesItsRegisterAndSaysWhatIsLeft) {
    fixtures::RunningSimulator::Options options;
    // Every answer 40 ms late: a whole load takes seconds, so the signal comes amid it.
    options.faults.late.everyNth = 1;
    // About 34 requests for identification and reading come before the first write, some 1.4
    // seconds at this delay, and the writing that follows takes longer still.
    options.faults.lateMilliseconds = 40;
    fixtures::RunningSimulator bus(options);
    ASSERT_TRUE(bus.Ok()) << bus.Error();
    const Ctl ctl(Wire::Udp, bus);
    testsupport::ScratchDirectory scratch;
    const std::string profile = scratch.PathOf("p.profile");
    std::string text = ctl({"config", "show"}).out;
    text.replace(text.find("dout_initial = 0x00"), 19, "dout_initial = 0x0F");
    // The two changes lie far apart in the order of writing: frequency_range is reported first and
    // serves as the marker, dout_initial comes late and shows whether the load really stopped.
    text.replace(text.find("frequency_range = 100kHz"), 24, "frequency_range = 1kHz");
    WriteFile(profile, text);

    // The first setting written is reported at once; the signal follows it.
    const auto [status, err] =
        Interrupted({"--link", "lan:127.0.0.1:" + std::to_string(bus.Port()), "--address", "1",
                     "--timeout", "1000", "config", "load", profile},
                    "frequency_range: 100kHz -> 1kHz\n");
    // 130 is 128 + 2, the status a shell gives for a command ended by SIGINT, whose number is 2.
    EXPECT_EQ(status, 130) << err;
    EXPECT_NE(err.find("rt417ctl: přerušeno, zápis zastaven mezi dvěma registry\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("rt417ctl: zapsána nastavení: frequency_range"), std::string::npos) << err;
    // The list of what is left ends with the address, and the command that finishes the load
    // follows on the next line.
    EXPECT_NE(err.find("address\nrt417ctl: dokončí: rt417ctl --link "), std::string::npos) << err;
    EXPECT_EQ(bus->Register(32), 0); // dout_initial comes late in the order: not reached
}

// A scan stopped by SIGINT or SIGTERM keeps what it found, says how far it got and tells a
// script by its status that the list is not whole.
TEST(CtlScan, AStoppedScanSaysSoAndEndsWith130) {
    // Both signals must give the same status, 130, although 128 plus the number of SIGTERM would
    // be 143.
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        fixtures::RunningSimulator bus;
        ASSERT_TRUE(bus.Ok()) << bus.Error();
        // The module at 1 is found at once; each empty address after it waits out the time-out.
        const auto [status, err] = Interrupted(
            {"--link", "lan:127.0.0.1:" + std::to_string(bus.Port()), "--timeout", "200", "scan"},
            "RT417SIM", signal);
        EXPECT_EQ(status, 130) << err;
        EXPECT_NE(err.find("rt417ctl: hledání zastaveno signálem po "), std::string::npos) << err;
        // Over the LAN each of the addresses 0-255 is tried once, without a choice of rates, which
        // makes 256 attempts.
        EXPECT_NE(err.find(" z 256 pokusů (poslední adresa "), std::string::npos) << err;
        EXPECT_NE(err.find("nalezeno modulů: 1\n"), std::string::npos) << err;
    }
}

} // namespace
