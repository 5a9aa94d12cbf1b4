/*
 * Looks up and changes single entries in INI text held in a string, with no file involved. Text
 * and names have to be in the same encoding, so Czech ones are turned into Windows-1250 before the
 * calls. SetIniValue returns the changed text, which can go straight into the next call or into
 * FindIniValue. The expected results of its table are whole texts, so a change to any other byte
 * shows.
 */
#include "platform/IniText.h"

#include "platform/Win1250.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::FindIniValue;
using platform::SetIniValue;
using platform::Utf8ToWin1250;

// Expects bare line feeds; text that already has CRLF would get a second carriage return.
std::string WithCrlf(const std::string& lf) {
    std::string out;
    for (const char c : lf) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// Many of these lines are traps for the lookup: commented-out keys, lines without a key or an
// equals sign, duplicates and a repeated section. "[ COMx ] trailing" still has to count as COMx,
// and "Číslo portu=3=4" splits at its first equals sign, giving "3=4".
const std::string kSample = Utf8ToWin1250("; Adresa = in a comment\n"
                                          "top=before any section\n"
                                          "[Připojení]\n"
                                          "  Rozhraní = KD-1418 \n"
                                          "Adresa=1\n"
                                          "adresa=2\n"
                                          "  # Rychlost=1\n"
                                          "Rychlost=\n"
                                          "no equals sign here\n"
                                          "=no key\n"
                                          "[ COMx ] trailing\n"
                                          "Číslo portu=3=4\n"
                                          "[připojení]\n"
                                          "Adresa=9\n"
                                          "Extra=only in the second\n");

TEST(IniText, FindsTheFirstEntryOfTheFirstSectionWithoutRegardToCase) {
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> value;
    } cases[] = {
        {"PŘIPOJENÍ", "rozhraní", "KD-1418"},
        {"Připojení", "ADRESA", "1"},
        {"Připojení", "Rychlost", ""},
        {"Připojení", "# Rychlost", std::nullopt},
        {"Připojení", "no equals sign here", std::nullopt},
        {"Připojení", "Extra", std::nullopt}, // only the first section of a name counts
        {"comx", "ČÍSLO PORTU", "3=4"},
        {"COMx", "Adresa", std::nullopt},
        {"", "top", std::nullopt},
        {"Připojeni", "Adresa", std::nullopt}, // i and í differ
    };
    // CRLF text has to give the same values: a carriage return left in place would turn the empty
    // Rychlost into "\r".
    for (const std::string& text : {kSample, WithCrlf(kSample)}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.section) + " / " + c.key);
            const auto found = FindIniValue(text, Utf8ToWin1250(c.section), Utf8ToWin1250(c.key));
            // Empty and missing are different answers: "Rychlost=" gives a value of no characters,
            // "# Rychlost" gives no value.
            if (c.value) {
                ASSERT_TRUE(found.has_value());
                EXPECT_EQ(std::string(*found), *c.value);
            } else {
                EXPECT_FALSE(found.has_value());
            }
        }
    }
}

TEST(IniText, SetsOneEntryAndKeepsEveryOtherByte) {
    const struct {
        const char* name;
        const char* text;
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"replaces the value, keeps the key's spelling", "[A]\n  KEY = old \n; c\n", "a", "key",
         "[A]\nKEY=new\n; c\n"},
        {"replaces only the first of duplicates", "[A]\nk=1\nk=2\n[a]\nk=3\n", "A", "k",
         "[A]\nk=new\nk=2\n[a]\nk=3\n"},
        {"adds after the section's last non-blank line", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k",
         "[A]\nx=1\nk=new\n\n[B]\ny=2\n"},
        {"a commented-out key is not the key", "[A]\n;k=1\n", "A", "k", "[A]\n;k=1\nk=new\n"},
        {"adds a section at the end", "[A]\nx=1\n", "B", "k", "[A]\nx=1\n\n[B]\nk=new\n"},
        {"adds no second blank line", "[A]\nx=1\n\n", "B", "k", "[A]\nx=1\n\n[B]\nk=new\n"},
        {"creates the first section", "", "A", "k", "[A]\nk=new\n"},
        {"ends the last line first", "[A]\nx=1", "B", "k", "[A]\nx=1\n\n[B]\nk=new\n"},
        {"ends a header at the very end", "[A]", "A", "k", "[A]\nk=new\n"},
        {"replaces a last line without line end", "[A]\nk=1", "A", "k", "[A]\nk=new"},
        {"keeps CRLF", "[A]\r\nk=1\r\nx=2\r\n", "A", "k", "[A]\r\nk=new\r\nx=2\r\n"},
        {"adds with CRLF", "[A]\r\nx=1\r\n", "A", "k", "[A]\r\nx=1\r\nk=new\r\n"},
        {"adds a section with CRLF", "[A]\r\nx=1", "B", "k", "[A]\r\nx=1\r\n\r\n[B]\r\nk=new\r\n"},
    };
    // Added lines take the line end the text already uses: "[A]\r\nx=1" gets CRLF throughout,
    // while "[A]" and the empty text, which have none to copy, get bare line feeds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SetIniValue(c.text, c.section, c.key, "new"), c.expected);
    }
}

TEST(IniText, ReadsBackWhatItSet) {
    std::string text = kSample;
    text = SetIniValue(text, Utf8ToWin1250("PŘIPOJENÍ"), Utf8ToWin1250("Rychlost"), "19200");
    // The sample has no such section, so this call appends one, whereas the call before it fills
    // in an empty value.
    text = SetIniValue(text, "KN-1418", "IP adresa", "127.0.0.1");
    EXPECT_EQ(*FindIniValue(text, Utf8ToWin1250("Připojení"), "Rychlost"), "19200");
    EXPECT_EQ(*FindIniValue(text, "kn-1418", "ip ADRESA"), "127.0.0.1");
    EXPECT_EQ(*FindIniValue(text, Utf8ToWin1250("Připojení"), "Adresa"), "1");
}

} // namespace
