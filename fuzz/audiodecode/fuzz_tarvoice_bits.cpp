// Fuzz target of the speech decoders' bit reader: reads at positions, widths and ring sizes from
// the input, each checked against a bit-by-bit reference; refused reads must change nothing.
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "fuzz_tarvoice_bits: %s\n", what);
    std::abort();
}

}  // namespace

// Input: ring size (1..32), the ring's bytes, then triples of (byte, bit, width) to read at.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t ringSize = 1 + data[0] % 32;
    if (size < 1 + ringSize) return 0;
    const std::vector<uint8_t> ring(data + 1, data + 1 + ringSize);
    for (size_t i = 1 + ringSize; i + 3 <= size; i += 3) {
        uint16_t byte = uint16_t(data[i] % 40);
        uint8_t bit = uint8_t(data[i + 1] % 10);
        const int width = data[i + 2] % 11;
        const uint16_t byte0 = byte;
        const uint8_t bit0 = bit;
        const CBuffer buffer{ring.data(), uint16_t(ringSize), &byte, &bit};
        uint8_t out = 0xA5;
        const int status = BitUnpackCBuffer(&buffer, &out, width);
        const bool valid = byte0 < ringSize && bit0 <= 7 && width <= 8;
        if (!valid) {
            if (status != VOX_CHECK_FAILED || byte != byte0 || bit != bit0 || out != 0) finding("refusal");
            continue;
        }
        if (status != VOX_OK) finding("valid read refused");
        const size_t ringBits = ringSize * 8, start = size_t(byte0) * 8 + bit0;
        unsigned expected = 0;
        for (int k = 0; k < width; ++k) {
            const size_t at = (start + size_t(k)) % ringBits;
            expected |= unsigned((ring[at / 8] >> (at % 8)) & 1u) << k;
        }
        const size_t end = (start + size_t(width)) % ringBits;
        if (out != expected) finding("value");
        if (byte != end / 8 || bit != end % 8) finding("position");
    }
    return 0;
}
