/*
 * Checks the conversion between text and a buffer with one character code per cell, where writing
 * starts at cell one and reading may start at cell zero or one.
 */
#include "data/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextToBuffer, WritesFromCellOneInWindows1250AndCutsAfter99) {
    TTextBuffer buffer;
    // Non-zero filling shows that cell 0 is really cleared.
    buffer.fill(0xFFFFFFFF);
    TextToBuffer(std::string(150, 'a'), buffer);
    EXPECT_EQ(buffer[0], 0u);
    for (size_t k = 1; k < buffer.size(); ++k)
        EXPECT_EQ(buffer[k], uint32_t('a')) << k;
    EXPECT_EQ(BufferToText(buffer), std::string(99, 'a'));

    TextToBuffer("č", buffer);
    EXPECT_EQ(buffer[1], 0xE8u);
    // The longer text from before left 'a' here, so the short one must write its own terminating
    // zero.
    EXPECT_EQ(buffer[2], 0u);
}

TEST(BufferToText, ReadsFromCellZeroOrOneToTheFirstZero) {
    const auto make = [](std::initializer_list<std::pair<size_t, uint32_t>> cells) {
        TTextBuffer buffer{};
        for (const auto& [cell, value] : cells)
            buffer[cell] = value;
        return buffer;
    };
    EXPECT_EQ(BufferToText(TTextBuffer{}), "");
    EXPECT_EQ(BufferToText(make({{1, 'o'}, {2, 'k'}})), "ok");
    EXPECT_EQ(BufferToText(make({{0, 'o'}, {1, 'k'}})), "ok");
    // A non-zero cell 0 starts the text and the zero in cell 1 ends it, so 'y' is not reached.
    EXPECT_EQ(BufferToText(make({{0, 'x'}, {2, 'y'}})), "x");
    EXPECT_EQ(BufferToText(make({{1, 0x1E8}})), "č"); // low 8 bits only

    TTextBuffer full;
    full.fill('z');
    EXPECT_EQ(BufferToText(full), std::string(100, 'z'));
}

} // namespace
