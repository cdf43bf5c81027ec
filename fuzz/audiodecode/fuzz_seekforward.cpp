// Fuzz target of the SC frame search: random rings, positions and frame counts. The answer must be
// -2, -1 or a byte of the ring; the ring is exactly as long as its length, so a read outside it
// shows under the sanitizers.
#include "audiodecode/sc/Sc.h"
#include "fuzz/support/FuzzTarget.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Input: length (1 to 64), read byte, write byte, frame count, then the ring's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const uint16_t len = uint16_t(1 + data[0] % 64);
    const uint16_t read = uint16_t(data[1] % len);
    const uint16_t write = uint16_t(data[2] % len);
    const int16_t count = int16_t(int8_t(data[3]));
    std::vector<uint8_t> ring(len, 0);
    for (size_t i = 0; i < len && 4 + i < size; ++i) ring[i] = data[4 + i];
    const int16_t pos = seekForward(ring.data(), read, write, len, count, nullptr);
    if (pos != -1 && pos != -2 && (pos < 0 || pos >= int16_t(len))) {
        std::fprintf(stderr, "fuzz_seekforward: answer %d for length %u\n", pos, len);
        std::abort();
    }
    return 0;
}
