/*
 * Checks how the connection settings travel between the data record and an INI-style file, in both
 * directions. Loading overlays the record with the entries it can read and leaves the other fields
 * as they were; saving edits the existing text in place, so comments, foreign sections, line ends
 * and encoding must survive. Each fixture test works on one file in its own scratch directory and
 * mostly starts from a default record, where an entry that was not taken shows as a default. Saves
 * are compared as raw bytes, and failed ones must leave the old file whole.
 */
#include "data/SettingsFile.h"

#include "data/ProgramData.h"
#include "platform/ExecutableDirectory.h"
#include "platform/Win1250.h"
#include "tests/support/Restricted.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using platform::Utf8ToWin1250;
using testsupport::ScratchDirectory;

// The known starting point for loads: a field that the file does not supply must still hold its
// default afterwards.
data::TData Defaults() {
    data::TData data;
    data::SetDefaults(&data);
    return data;
}

// The fields the settings file carries.
void ExpectSameSettings(const data::TData& actual, const data::TData& expected) {
    EXPECT_EQ(actual.LinkKind, expected.LinkKind);
    EXPECT_EQ(actual.ModuleAddress, expected.ModuleAddress);
    EXPECT_EQ(actual.BaudRate, expected.BaudRate);
    EXPECT_EQ(actual.IsaBaseAddress, expected.IsaBaseAddress);
    EXPECT_EQ(actual.ComPortNumber, expected.ComPortNumber);
    EXPECT_EQ(actual.IpAddress, expected.IpAddress);
    EXPECT_EQ(actual.UdpPort, expected.UdpPort);
    EXPECT_EQ(actual.UdpTimeout, expected.UdpTimeout);
}

// Changes the first occurrence only. A text that is not found fails the test, but the assertion
// leaves just this helper, so the caller runs on; such assertions also require the function to
// return void.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// GoogleTest builds a new fixture object for each test, so each test gets its own directory object
// and starts without a settings file.
class SettingsFile : public ::testing::Test {
protected:
    std::string Path() const { return dir_.PathOf(data::kSettingsFileName); }
    // Writes the file from UTF-8 text, stored in Windows-1250 as the tool keeps it.
    void WriteFile(const std::string& utf8) const {
        dir_.Write(data::kSettingsFileName, Utf8ToWin1250(utf8));
    }
    // The bytes as stored, with no conversion, so the encoding and the line ends take part in the
    // comparison.
    std::string FileBytes() const { return dir_.Read(data::kSettingsFileName); }

    ScratchDirectory dir_;
};

TEST_F(SettingsFile, LoadsEntriesAsTheFileGivesThem) {
    // Valid LAN entries shared by several rows. In rows that must be refused they show that
    // nothing at all is taken. The blanks around the address have to be trimmed, and $1388 is
    // hexadecimal for 5000.
    const std::string lan = "[KN-1418]\nIP adresa= 127.0.0.1 \nUDP port=$1388\nUDP timeout=250\n";
    const struct {
        const char* name;
        std::string file;
        bool result;
        // Applied to a fresh default record to form the expected one; an empty body means that the
        // load must change nothing.
        std::function<void(data::TData&)> expect; // the changes to the defaults
    } cases[] = {
        {"the interface alone", "[Připojení]\nRozhraní=KD-1418\n", true,
         [](data::TData& d) { d.LinkKind = data::kLinkPci; }},
        {"jkl counts as no interface", "[Připojení]\nRozhraní=jkl\nAdresa=9\n" + lan, false,
         [](data::TData&) {}},
        {"no interface", "[Připojení]\nAdresa=9\n" + lan, false, [](data::TData&) {}},
        {"a name in the wrong case is no kind, the rest is taken",
         "[Připojení]\nRozhraní=kn-1418\nAdresa=2\n" + lan, true,
         [](data::TData& d) {
             // LinkKind is not set here: the names of the kinds are case-sensitive, so "kn-1418"
             // leaves the default kind while the load still succeeds.
             d.ModuleAddress = 2;
             d.IpAddress = "127.0.0.1";
             d.UdpPort = 5000;
             d.UdpTimeout = 250;
         }},
        {"an empty interface, the rest is taken", "[Připojení]\nRozhraní=\nRychlost=19200\n", true,
         [](data::TData& d) { d.BaudRate = 19200; }},
        {"every kind's entries whatever the interface",
         "[Připojení]\nRozhraní=KN-1418\nAdresa=1\nRychlost=115200\n[KD-418]\nBázová "
         "adresa=$310\n[COMx]\nČíslo portu=3\n" +
             lan,
         true,
         [](data::TData& d) {
             // Sections of kinds other than the chosen one are read too, so the COM port number
             // and the ISA base address arrive although the link is LAN.
             d.LinkKind = data::kLinkLan;
             d.ModuleAddress = 1;
             d.BaudRate = 115200;
             d.IsaBaseAddress = 0x310;
             d.ComPortNumber = 3;
             d.IpAddress = "127.0.0.1";
             d.UdpPort = 5000;
             d.UdpTimeout = 250;
         }},
        {"hex after 0x, narrow fields keep their low bits",
         "[Připojení]\nRozhraní=COMx\nAdresa=300\n[KD-418]\nBázová adresa=0x310\n[COMx]\nČíslo "
         "portu=-1\n",
         true,
         [](data::TData& d) {
             // Numbers too wide for their field are cut, not refused: 300 - 256 = 44 for the
             // address, and -1 leaves 255 in the 8-bit port number. 0x310 is 784.
             d.ModuleAddress = 44;
             d.IsaBaseAddress = 784;
             d.ComPortNumber = 255;
         }},
        {"narrow 16 bits and a negative baud rate",
         "[Připojení]\nRozhraní=KD-418\nRychlost=-1\n[KD-418]\nBázová adresa=70000\n", true,
         [](data::TData& d) {
             d.LinkKind = data::kLinkIsa;
             // -1 is stored as its 32-bit pattern, and 70000 keeps its low 16 bits, 4464.
             d.BaudRate = 0xFFFFFFFF;
             d.IsaBaseAddress = 70000 & 0xFFFF;
         }},
        {"unreadable integers leave their fields",
         "[Připojení]\nRozhraní=KS-1418\nAdresa=x10\nRychlost=99999999999\n[KD-418]\nBázová "
         "adresa=$\n[COMx]\nČíslo portu=3.0\n[KN-1418]\nUDP port=\nUDP timeout=1e3\n",
         true, [](data::TData& d) { d.LinkKind = data::kLinkUsb; }},
        {"names without regard to case, the first duplicate wins",
         "[PŘIPOJENÍ]\nROZHRANÍ=KD-418\nadresa=7\nAdresa=8\n[připojení]\nRychlost=600\n", true,
         [](data::TData& d) {
             // Section and entry names match in any case, accented letters included. The first of
             // two equal names wins, for entries (7, not 8) and for sections: the 600 in the
             // second section is not taken, so the baud rate stays at its default.
             d.LinkKind = data::kLinkIsa;
             d.ModuleAddress = 7;
         }},
        {"CRLF line ends and no final line end",
         "[Připojení]\r\nRozhraní=KS-1418\r\nAdresa=4\r\nRychlost=4800", true,
         [](data::TData& d) {
             // The carriage return must not stay in the value, or "KS-1418" would match no kind.
             // The last line counts without a line end.
             d.LinkKind = data::kLinkUsb;
             d.ModuleAddress = 4;
             d.BaudRate = 4800;
         }},
        {"an empty file", "", false, [](data::TData&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        data::TData data = Defaults();
        // False means that no interface entry was found, and "jkl" counts as none. An empty or
        // unknown interface, or integers that cannot be read, still give true.
        EXPECT_EQ(data::LoadSettings(&data, Path()), c.result);
        data::TData expected = Defaults();
        c.expect(expected);
        ExpectSameSettings(data, expected);
        // The configuration image and the status text are not in the file, so no load may touch
        // them.
        EXPECT_EQ(data.Image, data::DefaultImage());
        EXPECT_EQ(data.StatusText, expected.StatusText);
    }
}

TEST_F(SettingsFile, LoadsOverThePresentValues) {
    // An unknown interface name, and no address or IP entry at all.
    WriteFile("[Připojení]\nRozhraní=nic\n");
    data::TData data = Defaults();
    data.LinkKind = data::kLinkLan;
    data.ModuleAddress = 9;
    data.IpAddress = "127.0.0.1";
    const data::TData before = data;
    EXPECT_TRUE(data::LoadSettings(&data, Path()));
    // The kind stays LAN rather than falling back to the default COM: loading does not reset the
    // record first.
    ExpectSameSettings(data, before);
}

TEST_F(SettingsFile, SurvivesFilesThatAreNotSettings) {
    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // The multiplier is odd, so any 256 consecutive rounds produce each byte value once, zeros
        // and line ends included.
        binary += static_cast<char>((i * 7919) & 0xFF);
    }
    // One value of 4 MiB, which is no known kind and so must leave the link kind alone.
    const std::string huge = "[Připojení]\nRozhraní=" + std::string(4 << 20, 'K') + "\n";
    std::filesystem::create_directory(dir_.PathOf("folder"));
    for (const std::string& bytes : {binary, huge, std::string(1 << 20, '\n')}) {
        dir_.Write(data::kSettingsFileName, bytes);
        data::TData data = Defaults();
        // The result is not checked for these files; what counts is that the load returns and the
        // record is unchanged.
        data::LoadSettings(&data, Path());
        ExpectSameSettings(data, Defaults());
    }
    for (const std::string& path : {dir_.PathOf("missing.ini"), dir_.PathOf("folder")}) {
        data::TData data = Defaults();
        EXPECT_FALSE(data::LoadSettings(&data, path));
        ExpectSameSettings(data, Defaults());
    }
    EXPECT_FALSE(data::LoadSettings(nullptr, Path()));
}

TEST_F(SettingsFile, SavesANewFileInWindows1250) {
    data::TData data = Defaults();
    ASSERT_TRUE(data::SaveSettings(&data, Path()));
    // A new file gets the common section and the section of the link kind in force, here COM, with
    // a blank line between them. Nothing is written for the other kinds.
    EXPECT_EQ(FileBytes(), Utf8ToWin1250("[Připojení]\n"
                                         "Rozhraní=COMx\n"
                                         "Adresa=0\n"
                                         "Rychlost=9600\n"
                                         "\n"
                                         "[COMx]\n"
                                         "Číslo portu=1\n"));
}

TEST_F(SettingsFile, SavesOnlyTheEntriesOfTheLinkKindInForce) {
    // Everything a rewrite could lose: a comment, CRLF line ends, sections of other kinds, a
    // foreign section and a last line without an end.
    const std::string earlier = "; ruční poznámka\r\n"
                                "[Připojení]\r\n"
                                "Rozhraní=KN-1418\r\n"
                                "Adresa=1\r\n"
                                "Rychlost=9600\r\n"
                                "\r\n"
                                "[COMx]\r\n"
                                "Číslo portu=4\r\n"
                                "\r\n"
                                "[KD-418]\r\n"
                                "Bázová adresa=$310\r\n"
                                "\r\n"
                                "[KN-1418]\r\n"
                                "IP adresa=127.0.0.1\r\n"
                                "UDP port=5000\r\n"
                                "UDP timeout=100\r\n"
                                "\r\n"
                                "[Jiné]\r\n"
                                "x=y";
    // The common section's lines before and after, the same for every kind. The baud rate
    // 0xFFFFFFFF is written as a signed number, hence -1.
    const std::pair<std::string, std::string> connection = {
        "Rozhraní=KN-1418\r\nAdresa=1\r\nRychlost=9600", "Adresa=2\r\nRychlost=-1"};
    const struct {
        // The row with kind 7, which has no name of its own, must be saved as COM, port number
        // included.
        uint8_t kind;
        const char* name;                                      // "Rozhraní" written
        std::vector<std::pair<std::string, std::string>> more; // other lines changed
    } cases[] = {
        {data::kLinkPci, "KD-1418", {}},
        {data::kLinkUsb, "KS-1418", {}},
        {data::kLinkCom, "COMx", {{"Číslo portu=4", "Číslo portu=9"}}},
        {7, "COMx", {{"Číslo portu=4", "Číslo portu=9"}}},
        {data::kLinkIsa, "KD-418", {{"Bázová adresa=$310", "Bázová adresa=65535"}}},
        {data::kLinkLan,
         "KN-1418",
         {{"127.0.0.1\r\nUDP port=5000\r\nUDP timeout=100",
           "::1\r\nUDP port=-2\r\nUDP timeout=0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        WriteFile(earlier);
        data::TData data = Defaults();
        data.LinkKind = c.kind;
        data.ModuleAddress = 2;
        data.BaudRate = 0xFFFFFFFF;
        data.ComPortNumber = 9;
        // Written as 65535: the 16-bit field stays unsigned, and the hexadecimal form of the old
        // $310 is not kept.
        data.IsaBaseAddress = 0xFFFF;
        data.IpAddress = "::1";
        // Read as a signed number this is -2, which is what the LAN row expects.
        data.UdpPort = 0xFFFFFFFE;
        data.UdpTimeout = 0;
        ASSERT_TRUE(data::SaveSettings(&data, Path()));
        // Starts from the old text and changes only the lines named in the row. With a PCI link,
        // for example, the old port number 4 has to stay although the record says 9.
        std::string expected = earlier;
        Replace(expected, connection.first,
                std::string("Rozhraní=") + c.name + "\r\n" + connection.second);
        for (const auto& [from, to] : c.more) {
            Replace(expected, from, to);
        }
        EXPECT_EQ(FileBytes(), Utf8ToWin1250(expected));
    }
}

TEST_F(SettingsFile, WhatIsSavedLoadsBack) {
    data::TData saved = Defaults();
    saved.ModuleAddress = 255;
    saved.BaudRate = 115200;
    saved.ComPortNumber = 2;
    saved.IsaBaseAddress = 0x2F8;
    saved.IpAddress = "127.0.0.1";
    saved.UdpPort = 5001;
    saved.UdpTimeout = 20;
    // Each kind in turn adds its own entries to the one file; the last load finds them all.
    for (uint8_t kind = data::kLinkCom; kind <= data::kLinkLan; ++kind) {
        SCOPED_TRACE(static_cast<int>(kind));
        saved.LinkKind = kind;
        ASSERT_TRUE(data::SaveSettings(&saved, Path()));
        data::TData loaded = Defaults();
        ASSERT_TRUE(data::LoadSettings(&loaded, Path()));
        EXPECT_EQ(loaded.LinkKind, kind);
        EXPECT_EQ(loaded.ModuleAddress, saved.ModuleAddress);
        EXPECT_EQ(loaded.BaudRate, saved.BaudRate);
        // Until the last turn the file lacks the entries of later kinds and the load leaves their
        // defaults, so all fields can be compared only once LAN, the end of the loop, has been
        // saved.
        if (kind == data::kLinkLan) {
            ExpectSameSettings(loaded, saved);
        }
    }
}

TEST_F(SettingsFile, AFileSavedUnchangedStaysTheSameByteForByte) {
    // The values are already in the form a save writes, so writing them again changes nothing. The
    // dash and accented letters in the comments would reveal a lossy conversion.
    const std::string bytes = Utf8ToWin1250("; Nastavení – ručně psané\r\n"
                                            "[Připojení]\r\n"
                                            "Rozhraní=KN-1418\r\n"
                                            "Adresa=1\r\n"
                                            "Rychlost=9600\r\n"
                                            "; Žádné další poznámky\r\n"
                                            "[KN-1418]\r\n"
                                            "IP adresa=127.0.0.1\r\n"
                                            "UDP port=5000\r\n"
                                            "UDP timeout=100\r\n");
    dir_.Write(data::kSettingsFileName, bytes);
    data::TData data = Defaults();
    ASSERT_TRUE(data::LoadSettings(&data, Path()));
    ASSERT_TRUE(data::SaveSettings(&data, Path()));
    EXPECT_EQ(FileBytes(), bytes);
}

TEST_F(SettingsFile, AFailedSaveReportsFalseAndLeavesTheOldFile) {
    const std::string old = Utf8ToWin1250("[Připojení]\nRozhraní=KD-1418\nAdresa=5\n");
    dir_.Write(data::kSettingsFileName, old);
    data::TData data = Defaults();
    // Differs from the 5 in the file, so even a partly successful save would alter the bytes
    // compared below.
    data.ModuleAddress = 6;
    const std::string path = Path();
    // As on a full disk: the child may not write a file past a few bytes.
    const std::optional<bool> saved = testsupport::RunWithFileSizeLimit(
        8, [&data, &path] { return data::SaveSettings(&data, path); });
    // Stops the test when there is no result, since the next line dereferences the optional.
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(*saved);
    EXPECT_EQ(FileBytes(), old);
    // No temporary or half-written file may remain beside the old one.
    EXPECT_EQ(dir_.Names(), std::vector<std::string>{data::kSettingsFileName});

    // Neither a missing parent folder nor a folder in place of the file may be saved to, and
    // nothing may be left inside that folder.
    EXPECT_FALSE(data::SaveSettings(&data, dir_.PathOf("missing/W_rt417.ini")));
    std::filesystem::create_directory(dir_.PathOf("folder"));
    EXPECT_FALSE(data::SaveSettings(&data, dir_.PathOf("folder")));
    EXPECT_TRUE(std::filesystem::is_empty(dir_.PathOf("folder")));
    EXPECT_FALSE(data::SaveSettings(nullptr, path));
    EXPECT_EQ(FileBytes(), old);
}

// A pasted line end in the LAN address costs that value alone, never the rest of the save.
TEST_F(SettingsFile, AValueTheFileCannotKeepIsSkippedAndTold) {
    WriteFile("[Připojení]\nRozhraní=COMx\nAdresa=1\n[KN-1418]\nIP adresa=127.0.0.1\n");
    data::TData data = Defaults();
    data.LinkKind = data::kLinkLan;
    data.ModuleAddress = 7;
    data.BaudRate = 19200;
    // A line end inside the value would split the entry in two and could be read back as a line of
    // its own.
    data.IpAddress = "127.0.0.2\n";
    data.UdpPort = 5001;
    const data::SettingsSave save = data::SaveSettingsTelling(&data, Path());
    // Reported as incomplete although the other values were written, so false does not mean that
    // the file is unchanged.
    EXPECT_FALSE(save.complete);
    // The reason has to name the skipped entry, so the user can tell which value was not kept.
    EXPECT_NE(save.reason.find("„IP adresa“"), std::string::npos) << save.reason;
    EXPECT_FALSE(data::SaveSettings(&data, Path()));

    data::TData loaded = Defaults();
    ASSERT_TRUE(data::LoadSettings(&loaded, Path()));
    EXPECT_EQ(loaded.LinkKind, data::kLinkLan);
    EXPECT_EQ(loaded.ModuleAddress, 7);
    EXPECT_EQ(loaded.BaudRate, 19200u);
    EXPECT_EQ(loaded.UdpPort, 5001u);
    // The skipped entry keeps its earlier value from the file; it is neither emptied nor cut at
    // the line end.
    EXPECT_EQ(loaded.IpAddress, "127.0.0.1");
}

TEST_F(SettingsFile, AFailedSaveTellsWhyInCzech) {
    std::filesystem::create_directory(dir_.PathOf("folder"));
    // A link that points to itself, so resolving the path can never end.
    std::filesystem::create_symlink("loop", dir_.PathOf("loop"));
    dir_.Write("protected.ini", "[Připojení]\nRozhraní=COMx\n");
    // The file is read-only but its folder is writable. Replacing the file by a rename would
    // succeed there, so the save has to respect the file's own mode.
    ASSERT_EQ(::chmod(dir_.PathOf("protected.ini").c_str(), 0444), 0);
    const std::pair<std::string, const char*> rows[] = {
        {dir_.PathOf("folder"), "Na místě souboru je složka."},
        {dir_.PathOf("loop"), "Cesta k souboru vede přes smyčku symbolických odkazů."},
        {dir_.PathOf("protected.ini"),
         "Soubor je chráněn proti zápisu, nebo do jeho složky nemáte právo zapisovat."},
        {dir_.PathOf("missing/W_rt417.ini"), "Složka souboru neexistuje."},
        {"", "Pro soubor nastavení není známo žádné bezpečné místo (složka programu ani domovská "
             "složka)."},
    };
    data::TData data = Defaults();
    // The last row's empty path stands for no known place at all and needs its own message, not
    // one about a missing folder.
    for (const auto& [path, reason] : rows) {
        SCOPED_TRACE(path);
        const data::SettingsSave save = data::SaveSettingsTelling(&data, path);
        EXPECT_FALSE(save.complete);
        EXPECT_EQ(save.reason, reason);
    }
    // Refusing the save must not have changed the protected file either.
    EXPECT_EQ(dir_.Read("protected.ini"), "[Připojení]\nRozhraní=COMx\n");
}

// Written by a Linux editor: read as UTF-8 and saved back in it, no second section appended.
TEST_F(SettingsFile, AUtf8FileIsReadAndSavedAsUtf8) {
    // Run without and with the UTF-8 byte-order mark. The mark must neither hide the first line
    // when loading nor be added or dropped when saving.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(bom.empty() ? "without a byte-order mark" : "with a byte-order mark");
        const std::string text = "# upraveno ručně\n[Připojení]\nRozhraní=KN-1418\nAdresa=3\n"
                                 "Rychlost=9600\n[KN-1418]\nIP adresa=127.0.0.1\nUDP port=5000\n"
                                 "UDP timeout=100\n";
        dir_.Write(data::kSettingsFileName, bom + text);
        data::TData data = Defaults();
        ASSERT_TRUE(data::LoadSettings(&data, Path()));
        EXPECT_EQ(data.LinkKind, data::kLinkLan);
        EXPECT_EQ(data.ModuleAddress, 3);
        data.ModuleAddress = 4;
        ASSERT_TRUE(data::SaveSettings(&data, Path()));
        std::string expected = bom + text;
        // Only the address line may differ. Had the accented section name not been recognised, the
        // save would have added a second section.
        Replace(expected, "Adresa=3", "Adresa=4");
        EXPECT_EQ(FileBytes(), expected);
    }
}

TEST(SettingsFilePath, IsBesideTheExecutable) {
    // Derived from the executable's folder, not from the current working directory.
    EXPECT_EQ(data::SettingsFilePath(), platform::ExecutableDirectory() + "/W_rt417.ini");
}

} // namespace
