// Fuzz target of the SC decoders, driven as a sound loader drives them: a small ring refilled from
// the input in windows, a variant and warp factor taken from the input, now and then a seek over a
// frame count from the input, and decode calls until the decoder needs input. Findings: 6500 (or
// any status a caller cannot cause), samples other than 0 or 160, a loop that does not end, and
// 6185 for a frame whose enhancement layer claims no third layer.
#include "audiodecode/sc/Sc.h"
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Input layout: variant and ring size, two bytes of warp factor, the seek period, then the data.
constexpr size_t kHeader = 4;

[[noreturn]] void finding(const char* what, unsigned value) {
    std::fprintf(stderr, "fuzz_sc: %s (%u)\n", what, value);
    std::abort();
}

// Whether one of the first `count` frames at `read`, as far as the buffer holds them, has an
// enhancement layer whose continuation flag is set: the one reason for 6185.
bool third_layer_claimed(const std::vector<uint8_t>& ring, size_t read, size_t write, int count) {
    const size_t len = ring.size();
    size_t present = (write + len - read) % len;
    for (int f = 0; f < count && present >= 8; ++f) {
        const bool enhanced = ring[(read + 7) % len] & 0x80;
        if (!enhanced) {
            read = (read + 8) % len;
            present -= 8;
            continue;
        }
        if (present < 16) return false;
        if (ring[(read + 15) % len] & 0x80) return true;
        read = (read + 16) % len;
        present -= 16;
    }
    return false;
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
    const bool sc6 = data[0] & 1;
    const size_t ringSize = 17 + (data[0] >> 1) % 48;
    float warp = 0.5f + float(data[1] | data[2] << 8) / 65535.0f * 4.5f;
    if (warp > 5.0f) warp = 5.0f;
    const unsigned seekPeriod = data[3];
    auto decode = sc6 ? vciDecodeSC6 : vciDecodeSC3;
    std::vector<uint8_t> ring(ringSize, 0);
    std::vector<int16_t> pcm(160, 0);
    vciHandle* h = nullptr;
    if ((sc6 ? vciInitDecodeSC6(&h) : vciInitDecodeSC3(&h)) != VCI_NO_ERROR) finding("create failed", 0);
    if (vciSetWarpFactorSC(h, warp) != VCI_NO_ERROR) finding("warp refused", unsigned(warp * 1000));
    vciIOBlock io{};
    io.pPCMBuffer = pcm.data();
    io.pBitBuffer = ring.data();
    io.wBufferLength = uint16_t(ringSize);
    size_t next = kHeader;
    unsigned rounds = 0;
    const size_t maxCalls = 8 * size + 64;
    size_t calls = 0;
    for (;;) {
        // Fill a window: as many bytes as the next input byte says, within the room left.
        const size_t unread = (io.wWriteByte + ringSize - io.wReadByte) % ringSize;
        size_t window = next < size ? 1 + data[next++] % ringSize : 0;
        if (window > ringSize - 1 - unread) window = ringSize - 1 - unread;
        for (size_t i = 0; i < window && next < size; ++i) {
            ring[io.wWriteByte] = data[next++];
            io.wWriteByte = uint16_t((io.wWriteByte + 1) % ringSize);
        }
        if (seekPeriod != 0 && ++rounds % seekPeriod == 0 && next < size) {
            const int16_t count = int16_t(data[next++] % 4);
            int16_t byte = -1;
            uint8_t bit = 9;
            const uint16_t status = vciSeekForwardSC(h, &io, count, &byte, &bit);
            if (status == VCI_NO_ERROR) {
                if (byte < 0 || byte >= int16_t(ringSize) || bit != 0) finding("seek position", unsigned(byte));
                io.wReadByte = uint16_t(byte);
            } else if (status == VCI_BAD_LAYERS) {
                if (!third_layer_claimed(ring, io.wReadByte, io.wWriteByte, count)) finding("seek 6185", 0);
            } else if (status != VCI_NO_COMPLETE_FRAME) {
                finding("seek status", status);
            }
        }
        uint8_t needs = 0;
        bool stop = false;
        do {
            if (++calls > maxCalls) finding("the loop does not end", unsigned(calls));
            const uint16_t status = decode(h, &io);
            if (status == VCI_NO_COMPLETE_FRAME) break;
            if (status == VCI_BAD_LAYERS) {
                if (!third_layer_claimed(ring, io.wReadByte, io.wWriteByte, 1)) finding("decode 6185", 0);
                stop = true;
                break;
            }
            if (status != VCI_NO_ERROR) finding("decode status", status);
            if (io.wSamplesOut != 0 && io.wSamplesOut != 160) finding("samples out", io.wSamplesOut);
            if (vciDecodeNeedsInputSC(h, &needs) != VCI_NO_ERROR) finding("needs-input query", 0);
        } while (!needs);
        if (stop || next >= size) break;
    }
    g_outcome = vciFaultReason(h) != nullptr ? vciFaultReason(h) : "no fault";
    if ((sc6 ? vciFreeDecodeSC6(&h) : vciFreeDecodeSC3(&h)) != VCI_NO_ERROR || h != nullptr) finding("release", 0);
    return 0;
}
