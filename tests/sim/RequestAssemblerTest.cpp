/*
 * Checks that whole request frames are recovered from a byte stream with noise, a damaged frame
 * and a cut-off one. The test builds a single line of bytes, feeds it to one assembler in pieces
 * of five, and compares the sequence numbers of the frames that come out.
 */
#include "sim/RequestAssembler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

protocol::RequestBytes Frame(uint8_t sequence) {
    protocol::RequestFrame r;
    r.address = 1;
    r.sequence = sequence;
    r.command = 102;
    r.d = {0, 0xA5, 0xA5, 0, 0}; // start bytes inside a frame must not confuse the search
    return protocol::EncodeRequest(r);
}

std::vector<uint8_t> Sequences(const std::vector<protocol::RequestFrame>& frames) {
    std::vector<uint8_t> out;
    for (const auto& f : frames) {
        out.push_back(f.sequence);
    }
    return out;
}

TEST(RequestAssembler, FindsFramesInNoiseSplitsAndDamage) {
    std::vector<uint8_t> line = {0x00, 0xA5, 0x13}; // noise with a false start
    const auto a = Frame(1);
    line.insert(line.end(), a.begin(), a.end());
    auto damaged = Frame(2);
    damaged[7] ^= 0x01;
    line.insert(line.end(), damaged.begin(), damaged.end());
    const auto b = Frame(3);
    line.insert(line.end(), b.begin(), b.end());
    // Five bytes of frame 4 run straight into frame 5. The assembler must give up the false start
    // without swallowing the good frame behind it.
    const auto truncated = Frame(4);
    line.insert(line.end(), truncated.begin(), truncated.begin() + 5);
    const auto c = Frame(5);
    line.insert(line.end(), c.begin(), c.end());

    // Fed in uneven pieces, as a line delivers them.
    sim::RequestAssembler assembler;
    std::vector<protocol::RequestFrame> found;
    for (std::size_t at = 0; at < line.size(); at += 5) {
        const std::size_t n = std::min<std::size_t>(5, line.size() - at);
        const auto frames = assembler.Feed(line.data() + at, n);
        found.insert(found.end(), frames.begin(), frames.end());
    }
    EXPECT_EQ(Sequences(found), (std::vector<uint8_t>{1, 3, 5}));
    // Leftover bytes must stay below one frame, or the buffer would grow with rubbish.
    EXPECT_LT(assembler.Pending(), protocol::kRequestSize);
}

} // namespace
