/*
 * Checks the conversion between UTF-8 text and a buffer of 100 cells of 32 bits, in both
 * directions. TextToBuffer writes one Windows-1250 byte per cell from cell 1, sets cell 0 to zero
 * and clears the cells after the text. BufferToText starts at cell 0, or at cell 1 when cell 0 is
 * zero, and reads to the first zero cell or the end. Some tests fill the buffer with 0xFFFFFFFF
 * first, so that a cell the writer passed over shows up.
 */
#include "data/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

data::TextBuffer BufferOf(const std::vector<std::pair<size_t, uint32_t>>& cells) {
    // Cells that are not listed stay zero: {{2, 'x'}} leaves cells 0 and 1 both zero.
    data::TextBuffer buffer{};
    for (const auto& [index, value] : cells) {
        buffer[index] = value;
    }
    return buffer;
}

TEST(TextBuffer, WritesFromCellOneInWindows1250) {
    data::TextBuffer buffer;
    buffer.fill(0xFFFFFFFF);
    data::TextToBuffer("Chyba č. 5", buffer);
    EXPECT_EQ(buffer[0], 0u);
    EXPECT_EQ(buffer[1], uint32_t{'C'});
    EXPECT_EQ(buffer[7], 0xE8u); // č
    EXPECT_EQ(buffer[10], uint32_t{'5'});
    for (size_t k = 11; k < buffer.size(); ++k) {
        EXPECT_EQ(buffer[k], 0u) << k;
    }
    EXPECT_EQ(data::BufferToText(buffer), "Chyba č. 5");
}

TEST(TextBuffer, CutsALongTextAfter99Characters) {
    const std::string text(100, 'a');
    std::string czech;
    for (int i = 0; i < 150; ++i) {
        czech += "ř";
    }
    for (const std::string& t : {text + std::string(50, 'b'), czech}) {
        data::TextBuffer buffer;
        data::TextToBuffer(t, buffer);
        EXPECT_EQ(buffer[0], 0u);
        EXPECT_NE(buffer[99], 0u);
        const std::string back = data::BufferToText(buffer);
        // The cut counts characters, not UTF-8 bytes: ř takes two bytes, so its 99 characters read
        // back as 198.
        EXPECT_EQ(back, t.substr(0, t == czech ? 99 * 2 : 99));
    }
}

TEST(TextBuffer, ReadsTextsThatStartInCellZeroOrOne) {
    // The end is judged on the whole cell, the character on its low byte: 0x1F8 reads as 0xF8 (ř),
    // and 0x100 gives a zero byte inside the text instead of ending it.
    const struct {
        const char* name;
        data::TextBuffer buffer;
        std::string text;
    } cases[] = {
        {"empty", BufferOf({}), ""},
        {"cells 0 and 1 zero", BufferOf({{2, 'x'}}), ""},
        {"from cell 0", BufferOf({{0, 'O'}, {1, 'k'}}), "Ok"},
        {"cell 0 alone", BufferOf({{0, 'A'}, {2, 'B'}}), "A"},
        {"only the low 8 bits count", BufferOf({{1, 0x1F8}, {2, 0xFFFFFF65}}), "ře"},
        {"a cell zero in its low bits only", BufferOf({{1, 'a'}, {2, 0x100}, {3, 'b'}}),
         std::string("a\0b", 3)},
        {"all 100 cells",
         [] {
             data::TextBuffer b;
             b.fill('z');
             return b;
         }(),
         std::string(100, 'z')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(data::BufferToText(c.buffer), c.text);
    }
}

TEST(TextToBuffer, WritesFromCellOneInWindows1250AndCutsAfter99) {
    data::TextBuffer buffer;
    buffer.fill(0xFFFFFFFF);
    data::TextToBuffer(std::string(150, 'a'), buffer);
    EXPECT_EQ(buffer[0], 0u);
    for (size_t k = 1; k < buffer.size(); ++k) {
        EXPECT_EQ(buffer[k], uint32_t('a')) << k;
    }
    EXPECT_EQ(data::BufferToText(buffer), std::string(99, 'a'));

    // A second write over a full buffer: cell 2 still holds 'a' and has to become zero, or the old
    // text would follow the new.
    data::TextToBuffer("č", buffer);
    EXPECT_EQ(buffer[1], 0xE8u);
    EXPECT_EQ(buffer[2], 0u);
}

TEST(BufferToText, ReadsFromCellZeroOrOneToTheFirstZero) {
    const auto make = [](std::initializer_list<std::pair<size_t, uint32_t>> cells) {
        data::TextBuffer buffer{};
        for (const auto& [cell, value] : cells) {
            buffer[cell] = value;
        }
        return buffer;
    };
    EXPECT_EQ(data::BufferToText(data::TextBuffer{}), "");
    EXPECT_EQ(data::BufferToText(make({{1, 'o'}, {2, 'k'}})), "ok");
    EXPECT_EQ(data::BufferToText(make({{0, 'o'}, {1, 'k'}})), "ok");
    EXPECT_EQ(data::BufferToText(make({{0, 'x'}, {2, 'y'}})), "x");
    EXPECT_EQ(data::BufferToText(make({{1, 0x1E8}})), "č"); // low 8 bits only

    data::TextBuffer full;
    full.fill('z');
    EXPECT_EQ(data::BufferToText(full), std::string(100, 'z'));
}

} // namespace
