// Seed corpus of the Tarsound decoders, written by the Tarsound frame packer: streams of every
// frame type for every codec, with lost frames, read positions inside the ring and wrapping.
#include "fuzz/seeds/Seeds.h"
#include "support/audiodecode/TarsoundFrames.h"

#include <random>

namespace {

using tvxtest::Bytes;

Bytes tarsound_input(int codec, unsigned readByte, unsigned readBit, const Bytes& bits) {
    return tvxseeds::joined({uint8_t(codec), uint8_t(readByte), uint8_t(((readByte >> 8) & 0x1F) | (readBit << 5))}, bits);
}

}  // namespace

TVX_SEEDS(tarsound) {
    std::mt19937 rng(4700);
    for (int codec = 0; codec < 5; ++codec) {
        const tvxtest::TsLayout l = tvxtest::ts_layout(tvxtest::kAllTsCodecs[codec]);
        // Every type in turn, random fields.
        std::vector<tvxtest::TsFrame> frames;
        for (int type = 0; type < 16; ++type) frames.push_back(tvxtest::ts_random_frame(l, type, rng));
        add(tarsound_input(codec, 0, 0, tvxtest::ts_pack_frames(l, frames)));
        // Quiet long frames with a loss in the middle, read from an odd position.
        std::vector<tvxtest::TsFrame> quiet;
        for (int t = 0; t < 8; ++t) quiet.push_back(tvxtest::ts_frame(l, t == 4 ? 15 : (t % 2 ? 6 : 0)));
        const Bytes q = tvxtest::ts_pack_frames(l, quiet);
        add(tarsound_input(codec, unsigned(q.size() / 3), 5, q));
        // A short ring that the frames wrap around many times.
        Bytes ring(37);
        for (uint8_t& b : ring) b = uint8_t(rng());
        add(tarsound_input(codec, 30, 7, ring));
    }
}
