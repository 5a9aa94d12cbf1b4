/*
 * Reads and writes settings through IniFile on real files in a scratch directory and compares the
 * files' bytes afterwards. Names and values are passed and returned as UTF-8, while Utf8ToWin1250
 * makes the bytes of a Windows-1250 file for the disk. The cases go from plain lookups over
 * encodings, links and modes to writes that must fail and leave the old file whole. Writes that
 * need a lesser user or a full disk run through testsupport helpers, whose optional result is
 * checked before the write's own answer.
 */
#include "platform/IniFile.h"

#include "platform/Win1250.h"
#include "tests/support/Restricted.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using platform::IniEntry;
using platform::IniFile;
using platform::Utf8ToWin1250;
using testsupport::ScratchDirectory;

constexpr const char* kName = "settings.ini";

// A hand-written file: CRLF line ends, comments, Czech in names, values and comments.
const std::string kHandWritten = Utf8ToWin1250("; Nastavení programu – neměnit ručně\r\n"
                                               "[Připojení]\r\n"
                                               "Rozhraní = KD-1418\r\n"
                                               "Adresa=5\r\n"
                                               "\r\n"
                                               "[Poznámky]\r\n"
                                               "text=žluťoučký kůň\r\n");

// Tells a file rewritten in place from one replaced by a rename, which would bring a new inode
// number. Zero stands for a failed stat.
ino_t InodeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Case is ignored for Czech letters too: Ř has to match ř and Í has to match í. The spaces around
// the equals sign in "Rozhraní = KD-1418" belong neither to the key nor to the value.
TEST(IniFile, ReadsWindows1250TextWithoutRegardToCase) {
    ScratchDirectory dir;
    dir.Write(kName, kHandWritten);
    const IniFile ini(dir.PathOf(kName));
    EXPECT_EQ(ini.ReadString("PŘIPOJENÍ", "rozhraní", "jkl"), "KD-1418");
    EXPECT_EQ(ini.ReadString("poznámky", "TEXT", ""), "žluťoučký kůň");
    EXPECT_EQ(ini.ReadInteger("Připojení", "Adresa", -7), 5);
    EXPECT_EQ(ini.ReadInteger("Připojení", "Rozhraní", -7), -7); // not an integer
    EXPECT_EQ(ini.ReadInteger("Připojení", "Rychlost", -7), -7);
    EXPECT_EQ(ini.ReadString("Chybí", "Adresa", "fallback"), "fallback");
}

TEST(IniFile, AMissingFileGivesFallbacksAndIsCreatedByTheFirstWrite) {
    ScratchDirectory dir;
    IniFile ini(dir.PathOf(kName));
    EXPECT_EQ(ini.ReadString("Připojení", "Rozhraní", "jkl"), "jkl");
    ASSERT_TRUE(ini.WriteString("Připojení", "Rozhraní", "KN-1418"));
    ASSERT_TRUE(ini.WriteInteger("Připojení", "Rychlost", -1));
    // A file made from nothing gets Windows-1250 bytes, \xF8 for ř and \xED for í, and bare line
    // feeds. The second write joins the section that the first one made.
    EXPECT_EQ(dir.Read(kName), "[P\xF8ipojen\xED]\nRozhran\xED=KN-1418\nRychlost=-1\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{kName}); // no temporary file left
}

TEST(IniFile, AWriteChangesOneLineAndKeepsEveryOtherByte) {
    ScratchDirectory dir;
    dir.Write(kName, kHandWritten);
    IniFile ini(dir.PathOf(kName));
    ASSERT_TRUE(ini.WriteString("připojení", "adresa", "17"));
    std::string expected = kHandWritten;
    // Just the eight characters of "Adresa=5" give way. The key keeps the file's spelling although
    // the call passed it in lower case.
    expected.replace(expected.find("Adresa=5"), 8, "Adresa=17");
    EXPECT_EQ(dir.Read(kName), expected);

    // Writing what is already there leaves the file as it was, byte for byte.
    ASSERT_TRUE(ini.WriteString("Připojení", "Adresa", "17"));
    EXPECT_EQ(dir.Read(kName), expected);
}

TEST(IniFile, AnEntryTheFileCannotKeepIsSkippedAndTheOthersLand) {
    ScratchDirectory dir;
    dir.Write(kName, kHandWritten);
    IniFile ini(dir.PathOf(kName));
    // A line break in a value would let it forge entries of its own.
    const IniEntry bad[] = {
        {"KN-1418", "IP adresa", "1.2.3.4\n[Připojení]"},
        {"KN-1418", "IP\radresa", "1"},
        {"KN]", "x", "1"},
        {"KN", "x=y", "1"},
        {"Připojení", "", "1"},
    };
    // The bad entry stands between two good ones, so the entry after a skipped one has to land as
    // well.
    for (const IniEntry& entry : bad) {
        SCOPED_TRACE(entry.section + "/" + entry.key);
        const platform::IniWriteOutcome outcome =
            ini.Write({{"Připojení", "Adresa", "7"}, entry, {"Připojení", "Rychlost", "600"}});
        // The written flag speaks of the file, not of each entry: it is true with one entry
        // skipped, and Complete is what turns false.
        EXPECT_TRUE(outcome.written);
        ASSERT_EQ(outcome.skipped.size(), 1u);
        EXPECT_EQ(outcome.skipped.front().key, entry.key);
        EXPECT_FALSE(outcome.Complete());
        EXPECT_EQ(ini.ReadInteger("Připojení", "Adresa", 0), 7);
        EXPECT_EQ(ini.ReadInteger("Připojení", "Rychlost", 0), 600);
        EXPECT_EQ(ini.ReadString("KN-1418", "IP adresa", "none"), "none");
        ASSERT_TRUE(ini.WriteString("Připojení", "Adresa", "5")); // back for the next row
        ASSERT_TRUE(ini.WriteInteger("Připojení", "Rychlost", 1));
    }
    // False from WriteEntries does not mean an unchanged file: the good entry has landed, and
    // Adresa went from 5 to 1.
    EXPECT_FALSE(ini.WriteEntries({{"Připojení", "Adresa", "1"}, bad[0]}));
    EXPECT_EQ(ini.ReadInteger("Připojení", "Adresa", 0), 1);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{kName});
}

// The same file in each encoding a settings file may have on Linux.
TEST(IniFile, KeepsTheEncodingItFoundTheFileIn) {
    // Windows-1250 has no code for ✓, so getting it back shows that the file was read and
    // rewritten as UTF-8.
    const std::string utf8 = "; Nastavení – ruční\n[Připojení]\nRozhraní=KN-1418\n[Poznámky]\n"
                             "text=žluťoučký kůň ✓\n";
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string bytes;
        std::string afterWrite; // after Rozhraní := KD-418, Čeština := "ěšč", in the same encoding
    } rows[] = {
        {"UTF-8", utf8,
         "; Nastavení – ruční\n[Připojení]\nRozhraní=KD-418\nČeština=ěšč\n[Poznámky]\n"
         "text=žluťoučký kůň ✓\n"},
        {"UTF-8 with a byte-order mark", bom + utf8,
         bom + "; Nastavení – ruční\n[Připojení]\nRozhraní=KD-418\nČeština=ěšč\n[Poznámky]\n"
               "text=žluťoučký kůň ✓\n"},
        {"a byte-order mark, ASCII after it", bom + "[Pripojeni]\nx=1\n",
         bom + "[Pripojeni]\nx=1\n\n[Připojení]\nRozhraní=KD-418\nČeština=ěšč\n"},
        {"Windows-1250", Utf8ToWin1250("[Připojení]\nRozhraní=KN-1418\n"),
         Utf8ToWin1250("[Připojení]\nRozhraní=KD-418\nČeština=ěšč\n")},
        {"ASCII alone stays Windows-1250", "[COMx]\nport=1\n",
         Utf8ToWin1250("[COMx]\nport=1\n\n[Připojení]\nRozhraní=KD-418\nČeština=ěšč\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchDirectory dir;
        dir.Write(kName, row.bytes);
        IniFile ini(dir.PathOf(kName));
        // The rows without KN-1418 have no section named Připojení ("Pripojeni" is another name).
        // There the read gives the fallback, and the write adds the section at the end after a
        // blank line.
        const bool holdsInterface = row.bytes.find("KN-1418") != std::string::npos;
        EXPECT_EQ(ini.ReadString("PŘIPOJENÍ", "rozhraní", "jkl"),
                  holdsInterface ? "KN-1418" : "jkl");
        ASSERT_TRUE(ini.WriteEntries(
            {{"Připojení", "Rozhraní", "KD-418"}, {"Připojení", "Čeština", "ěšč"}}));
        // ASCII bytes alone do not tell the encoding, so the byte-order mark decides: with it the
        // Czech names go in as UTF-8, without it as Windows-1250.
        EXPECT_EQ(dir.Read(kName), row.afterWrite);
        EXPECT_EQ(ini.ReadString("Připojení", "ČEŠTINA", ""), "ěšč");
        if (holdsInterface) {
            // The Windows-1250 row that gets here has no Poznámky section and gives the fallback;
            // the UTF-8 rows have one.
            EXPECT_EQ(ini.ReadString("Poznámky", "text", "?"),
                      row.bytes == Utf8ToWin1250("[Připojení]\nRozhraní=KN-1418\n")
                          ? "?"
                          : "žluťoučký kůň ✓");
        }
    }
}

// What the file's place holds instead of a writable file is reported by its errno value, and
// left as it was.
TEST(IniFile, TellsWhyAFileCouldNotBeWritten) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.PathOf("folder"));
    // Nothing opens the other end of this pipe, so a write that opened it in blocking mode would
    // hang the test.
    ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0600), 0);
    // The two links point at each other, so following them never reaches a file, and the system
    // reports ELOOP.
    std::filesystem::create_symlink("loop2", dir.PathOf("loop1"));
    std::filesystem::create_symlink("loop1", dir.PathOf("loop2"));
    dir.Write("protected.ini", "[A]\nk=1\n");
    // EACCES is expected even when the tests run as root, whom the system would let write to a
    // 0444 file. The mode itself has to be respected, not just the system's answer to an open.
    ASSERT_EQ(::chmod(dir.PathOf("protected.ini").c_str(), 0444), 0);
    const std::pair<const char*, int> rows[] = {
        {"folder", EISDIR},        {"pipe", EINVAL},
        {"loop1", ELOOP},          {"missing/settings.ini", ENOENT},
        {"protected.ini", EACCES},
    };
    for (const auto& [name, error] : rows) {
        SCOPED_TRACE(name);
        const platform::IniWriteOutcome outcome =
            IniFile(dir.PathOf(name)).Write({{"A", "k", "2"}});
        EXPECT_FALSE(outcome.written);
        EXPECT_EQ(outcome.error, error) << std::strerror(outcome.error);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("loop1")));
    EXPECT_EQ(dir.Read("protected.ini"), "[A]\nk=1\n");
    // The full list shows that the failed writes left no temporary file behind and did not create
    // the folder "missing".
    EXPECT_EQ(dir.Names(),
              (std::vector<std::string>{"folder", "loop1", "loop2", "pipe", "protected.ini"}));
}

TEST(IniFile, NeitherReadsNorOverwritesWhatIsNotARegularFile) {
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.PathOf("folder"));
    ASSERT_EQ(::mkfifo(dir.PathOf("pipe").c_str(), 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        SCOPED_TRACE(name);
        IniFile ini(dir.PathOf(name));
        EXPECT_EQ(ini.ReadString("A", "k", "fallback"), "fallback"); // and does not block
        EXPECT_FALSE(ini.WriteString("A", "k", "v"));
    }
    EXPECT_TRUE(std::filesystem::is_directory(dir.PathOf("folder")));
    EXPECT_TRUE(std::filesystem::is_fifo(dir.PathOf("pipe")));
}

TEST(IniFile, AWriteIntoAMissingDirectoryFails) {
    ScratchDirectory dir;
    IniFile ini(dir.PathOf("missing/") + kName);
    EXPECT_FALSE(ini.WriteString("A", "k", "v"));
    EXPECT_FALSE(std::filesystem::exists(dir.PathOf("missing")));
}

TEST(IniFile, KeepsTheFilesModeAndALinkToIt) {
    ScratchDirectory dir;
    dir.Write(kName, "[A]\nk=1\n");
    ASSERT_EQ(::chmod(dir.PathOf(kName).c_str(), 0640), 0);
    // The link holds a bare name, which is resolved against the link's own folder, not against the
    // working directory.
    std::filesystem::create_symlink(kName, dir.PathOf("link.ini"));
    IniFile ini(dir.PathOf("link.ini"));
    ASSERT_TRUE(ini.WriteString("A", "k", "2"));
    // A rename onto the path as given would put a plain file where the link was, so the write has
    // to go to the link's target.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("link.ini")));
    EXPECT_EQ(dir.Read(kName), "[A]\nk=2\n");
    struct stat info {};
    ASSERT_EQ(::stat(dir.PathOf(kName).c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits. With the common umask of 022 a
    // new file would not come out as 0640, so the mode has to be carried over from the old file.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(IniFile, AWriteThroughALinkToAFileNotYetMadeMakesThatFile) {
    ScratchDirectory dir;
    // The chain is first.ini to second.ini to settings.ini, and the last does not exist yet. A
    // write that followed one link only would replace second.ini with a plain file.
    std::filesystem::create_symlink("second.ini", dir.PathOf("first.ini"));
    std::filesystem::create_symlink(kName, dir.PathOf("second.ini"));
    IniFile ini(dir.PathOf("first.ini"));
    ASSERT_TRUE(ini.WriteString("A", "k", "1"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("first.ini")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.PathOf("second.ini")));
    EXPECT_EQ(dir.Read(kName), "[A]\nk=1\n");
}

TEST(IniFile, AFullDiskLeavesTheOldFileWhole) {
    ScratchDirectory dir;
    dir.Write(kName, kHandWritten);
    const std::string path = dir.PathOf(kName);
    // Files of the child may not grow past a few bytes, as on a disk that has filled up.
    const std::optional<bool> written = testsupport::RunWithFileSizeLimit(
        16, [&path] { return IniFile(path).WriteString("Připojení", "Adresa", "6"); });
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    // The limit of 16 bytes is shorter than the text, so the new content cannot be written in
    // full. The old bytes survive only if they are not overwritten before the new ones are
    // complete.
    EXPECT_EQ(dir.Read(kName), kHandWritten);
    EXPECT_EQ(dir.Names(), std::vector<std::string>{kName});
}

// The directory lets no new file in, as for an unprivileged user in a folder of another.
class ClosedDirectory : public ::testing::Test {
protected:
    // The file is written first, because a closed directory would not take it. Under root, 0755 is
    // enough: the folder is root's, so the unprivileged child cannot create files in it. Any other
    // user owns the folder, and there the owner's write bit has to go too, hence 0555.
    void SetUp() override {
        dir_.Write(kName, kHandWritten);
        ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
        if (::geteuid() != 0) {
            ASSERT_EQ(::chmod(dir_.Path().c_str(), 0555), 0);
        }
    }
    // Files cannot be deleted from a folder without its write bit, so the bit comes back here;
    // GoogleTest calls TearDown before it destroys the fixture and with it dir_.
    void TearDown() override { ::chmod(dir_.Path().c_str(), 0755); }

    // False means either that the child could not read the file or that the write failed, so a
    // test that expects success has to name both in its message.
    std::optional<bool> WriteUnprivileged() {
        const std::string path = dir_.PathOf(kName);
        return testsupport::RunUnprivileged([path] {
            if (::access(path.c_str(), R_OK) != 0) {
                return false;
            }
            return IniFile(path).WriteString("Připojení", "Adresa", "6");
        });
    }

    ScratchDirectory dir_;
};

TEST_F(ClosedDirectory, AWritableFileIsRewrittenInPlace) {
    const std::string path = dir_.PathOf(kName);
    // Mode 0666 lets the child write to the file even when root owns it. As the folder takes no
    // new file to rename into place, overwriting the content is the one way left, and the
    // unchanged inode below confirms it.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const ino_t before = InodeOf(path);
    const std::optional<bool> written = WriteUnprivileged();
    ASSERT_TRUE(written.has_value());
    ASSERT_TRUE(*written) << "the child could not read or rewrite " << path;
    std::string expected = kHandWritten;
    expected.replace(expected.find("Adresa=5"), 8, "Adresa=6");
    EXPECT_EQ(dir_.Read(kName), expected);
    EXPECT_EQ(InodeOf(path), before);
}

TEST_F(ClosedDirectory, AFileThatCannotBeWrittenStaysAsItWas) {
    const std::string path = dir_.PathOf(kName);
    // Now both ways are shut: the folder takes no new file, and the mode forbids overwriting the
    // old one.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::optional<bool> written = WriteUnprivileged();
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(dir_.Read(kName), kHandWritten);
}

// The user's own folder would let a new file replace a protected one: the protection holds.
TEST(IniFile, AWriteProtectedFileInTheUsersOwnFolderStaysAsItWas) {
    ScratchDirectory dir;
    dir.Write(kName, kHandWritten);
    const std::string path = dir.PathOf(kName);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    // If root kept the folder, the child would already be stopped by that. Giving both folder and
    // file to the child's user leaves the file's mode as the only obstacle.
    if (::geteuid() == 0) {
        const uid_t user = testsupport::UnprivilegedUid();
        ASSERT_EQ(::chown(dir.Path().c_str(), user, user), 0);
        ASSERT_EQ(::chown(path.c_str(), user, user), 0);
    }
    const ino_t before = InodeOf(path);
    // The two rounds meet different temptations. This process may be root, whom the mode bits do
    // not stop; the folder's owner is stopped by them, but could still rename a new file over the
    // old one.
    for (const bool unprivileged : {false, true}) {
        SCOPED_TRACE(unprivileged ? "as the folder's owner" : "as this process");
        const auto write = [path] { return IniFile(path).WriteString("Připojení", "Adresa", "6"); };
        const std::optional<bool> written =
            unprivileged ? testsupport::RunUnprivileged(write) : std::optional<bool>(write());
        ASSERT_TRUE(written.has_value());
        EXPECT_FALSE(*written);
        EXPECT_EQ(dir.Read(kName), kHandWritten);
        EXPECT_EQ(InodeOf(path), before);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{kName});
    }
}

TEST(IniFile, CopesWithHugeLinesAndBinaryBytes) {
    ScratchDirectory dir;
    std::string bytes = "[A]\nlong=" + std::string(3 << 20, 'x') + "\n";
    // Puts in each byte value once, NUL, carriage return and line feed among them. The parser has
    // to get past them all to find [B].
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    bytes += "\n[B]\nk=  7  ";
    dir.Write(kName, bytes);
    IniFile ini(dir.PathOf(kName));
    EXPECT_EQ(ini.ReadString("A", "long", "").size(), size_t{3 << 20});
    EXPECT_EQ(ini.ReadInteger("B", "k", 0), 7);
    ASSERT_TRUE(ini.WriteInteger("B", "k", 8));
    // The last line, "k=  7  ", is 7 characters long and is replaced whole, padding included. It
    // had no line end, so none is added.
    EXPECT_EQ(dir.Read(kName), bytes.substr(0, bytes.size() - 7) + "k=8");
}

} // namespace
