// Fuzz target of the RT24 decoder, driven as the sound loader drives it: a small ring refilled
// from the input whenever the decoder wants a frame, a warp factor taken from the input, and
// decode calls until the decoder needs input again. Every call must answer 0 with 0 or 180
// samples within +-32000; anything else (6500 above all) is a finding.
#include "audiodecode/rt24/Rt24.h"
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Input layout: ring size, two bytes of warp factor, then the coded bits.
constexpr size_t kHeader = 3;
constexpr unsigned kFrameBits = 54;

[[noreturn]] void finding(const char* what, unsigned value) {
    std::fprintf(stderr, "fuzz_rt24: %s (%u)\n", what, value);
    std::abort();
}

}  // namespace

namespace {

// The first fault the decoder named for the last input, for the replay to print.
const char* g_outcome = "not decoded";

}  // namespace

extern "C" const char* TvxFuzzOutcome() { return g_outcome; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_outcome = "not decoded";
    if (size < kHeader) return 0;
    const size_t ringSize = 8 + data[0] % 57;
    float warp = 0.2f + float(data[1] | data[2] << 8) / 65535.0f * 4.8f;
    if (warp > 5.0f) warp = 5.0f;
    std::vector<uint8_t> ring(ringSize, 0);
    std::vector<int16_t> pcm(180, 0);
    vciHandle* h = nullptr;
    if (vciInitDecodeRT24(&h) != VCI_NO_ERROR) finding("create failed", 0);
    if (vciSetWarpFactorRT(h, warp) != VCI_NO_ERROR) finding("warp refused", unsigned(warp * 1000));
    vciIOBlock io{};
    io.pPCMBuffer = pcm.data();
    io.pBitBuffer = ring.data();
    io.wBufferLength = uint16_t(ringSize);
    const size_t ringBits = ringSize * 8;
    size_t next = kHeader, unread = 0;
    for (;;) {
        while (unread + 8 <= ringBits && unread < kFrameBits && next < size) {
            ring[io.wWriteByte] = data[next++];
            io.wWriteByte = uint16_t((io.wWriteByte + 1) % ringSize);
            unread += 8;
        }
        if (unread < kFrameBits) break;
        uint8_t needs = 0;
        int calls = 0;
        do {
            const size_t before = size_t(io.wReadByte) * 8 + io.chReadBit;
            const uint16_t status = vciDecodeRT24(h, &io);
            if (status != VCI_NO_ERROR) finding("decode status", status);
            if (io.wSamplesOut != 0 && io.wSamplesOut != 180) finding("samples out", io.wSamplesOut);
            for (unsigned i = 0; i < io.wSamplesOut; ++i)
                if (pcm[i] > 32000 || pcm[i] < -32000) finding("sample beyond the limit", unsigned(pcm[i] + 32768));
            const size_t after = size_t(io.wReadByte) * 8 + io.chReadBit;
            const size_t read = (after + ringBits - before) % ringBits;
            if (read != 0 && read != kFrameBits) finding("bits read", unsigned(read));
            unread -= read;
            if (vciDecodeNeedsInputRT(h, &needs) != VCI_NO_ERROR) finding("needs-input query", 0);
            if (++calls > 6) finding("frame never used up", unsigned(calls));
        } while (!needs);
    }
    g_outcome = vciFaultReason(h) != nullptr ? vciFaultReason(h) : "no fault";
    if (vciFreeDecodeRT24(&h) != VCI_NO_ERROR || h != nullptr) finding("release", 0);
    return 0;
}
