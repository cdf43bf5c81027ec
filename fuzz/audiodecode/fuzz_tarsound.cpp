// Fuzz target of the Tarsound decoders: the first byte picks the codec, two more the read
// position, the rest is the bit buffer, decoded frame after frame. Every call must answer 0 with a
// whole frame of samples, move the read position by exactly one frame (4 bits for a lost one),
// and leave the NaN and arena-overflow counters at 0; anything else is a finding.
#include "audiodecode/tarsound/Tarsound.h"
#include "audiodecode/tarsound/TarsoundState.h"
#include "fuzz/support/FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Codec {
    uint16_t (*init)(vciHandle**);
    uint16_t (*decode)(vciHandle*, vciIOBlock*);
    uint16_t (*release)(vciHandle**);
    unsigned samples, channels, frameBits;
};

const Codec kCodecs[5] = {
    {vciInitDecodeAC08, vciDecodeAC08, vciFreeDecodeAC08, 512, 1, 512},
    {vciInitDecodeAC10, vciDecodeAC10, vciFreeDecodeAC10, 512, 1, 464},
    {vciInitDecodeAC24, vciDecodeAC24, vciFreeDecodeAC24, 1024, 1, 1116},
    {vciInitDecodeACS20, vciDecodeACS20, vciFreeDecodeACS20, 512, 2, 928},
    {vciInitDecodeACS48, vciDecodeACS48, vciFreeDecodeACS48, 1024, 2, 2232},
};

constexpr size_t kHeader = 3;
constexpr int kMaxFrames = 24;

[[noreturn]] void finding(const char* what, unsigned value) {
    std::fprintf(stderr, "fuzz_tarsound: %s (%u)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeader + 1 || size - kHeader > 65535) return 0;
    const Codec& c = kCodecs[data[0] % 5];
    // The buffer is a copy of exactly its own length, so that any read beyond it is caught.
    const std::vector<uint8_t> bits(data + kHeader, data + size);
    const size_t length = bits.size();
    std::vector<int16_t> pcm(c.samples * c.channels);
    vciHandle* h = nullptr;
    if (c.init(&h) != VCI_NO_ERROR) finding("create failed", 0);
    vciIOBlock io{};
    io.pPCMBuffer = pcm.data();
    io.pBitBuffer = const_cast<uint8_t*>(bits.data());
    io.wBufferLength = uint16_t(length);
    io.wReadByte = uint16_t(data[1] | (data[2] & 0x1F) << 8);  // taken modulo the length
    io.chReadBit = uint8_t(data[2] >> 5);
    const size_t ringBits = length * 8;
    const int frames = int(std::min<size_t>(kMaxFrames, ringBits / c.frameBits + 3));
    for (int f = 0; f < frames; ++f) {
        const size_t before = size_t(io.wReadByte % length) * 8 + io.chReadBit;
        // The type: the 4 bits at the read position, gathered bit by bit.
        unsigned type = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const size_t at = (before + i) % ringBits;
            type |= unsigned((bits[at / 8] >> (at % 8)) & 1) << i;
        }
        const uint16_t status = c.decode(h, &io);
        if (status != VCI_NO_ERROR) finding("decode status", status);
        if (io.wSamplesOut != c.samples) finding("samples out", io.wSamplesOut);
        const size_t after = size_t(io.wReadByte) * 8 + io.chReadBit;
        if (io.wReadByte >= length) finding("read byte outside the buffer", io.wReadByte);
        const size_t moved = (after + ringBits - before) % ringBits;
        const size_t want = (type == 15 ? 4 : c.frameBits) % ringBits;
        if (moved != want) finding("bits read", unsigned(moved));
    }
    const auto* s = static_cast<const tvx::audiodecode::TwDecoderState*>(h->pState);
    if (s->nanSamples != 0) finding("NaN samples reached the conversion", unsigned(s->nanSamples));
    if (s->arenaOverflows != 0 || s->arena->overflows != 0) finding("arena overflow", unsigned(s->arenaOverflows));
    if (c.release(&h) != VCI_NO_ERROR || h != nullptr) finding("release", 0);
    return 0;
}
