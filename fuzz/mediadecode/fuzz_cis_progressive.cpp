// Fuzz target of the progressive still-image front end: the first byte picks the arrival size,
// the rest is the stream, fed to an LSObj as the wavelet texture feeds it. Answers are only 11,
// 10, 0, -1 or -19.
#include "fuzz/support/FuzzTarget.h"

#include "mediadecode/LSObj.h"
#include "mediadecode/Limits.h"
#include "mediadecode/LsDecode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 20)) return 0;
    const size_t step = size_t(1) << (data[0] % 12);
    const size_t n = size - 1;
    unsigned short w = 0, h = 0;
    if (CLsDecode::GetImageWidthHeight(reinterpret_cast<const char*>(data + 1), int32_t(n), &w, &h) != 0) return 0;
    // A picture within the still-image cap (lowered in the fuzz build) gets a caller's pixel buffer,
    // as the wavelet texture gives one; a larger one none, so that the decoder's own allocation
    // meets the cap instead of the target skipping the sizes near it.
    const uint64_t pixels = uint64_t(w) * h;
    const bool caller_pixels = pixels <= tvx::mediadecode::kMaxStillImagePixels;
    std::vector<char> stream(n, 0);
    std::vector<uint32_t> out(caller_pixels ? std::max<uint64_t>(pixels, 1) : 0);
    LSObj obj(stream.data(), caller_pixels ? reinterpret_cast<char*>(out.data()) : nullptr);
    obj.SetPixelBufferSize(w, h);
    obj.SetCodedBuffer(stream.data(), int32_t(n));
    size_t have = 0;
    bool stop = false;
    while (have < n && !stop) {
        const size_t piece = std::min(step, n - have);
        std::memcpy(stream.data() + have, data + 1 + have, piece);
        have += piece;
        obj.available = int32_t(have);
        for (;;) {
            const int32_t r = obj.DecodeIncremental();
            if (r != 11 && r != 10 && r != 0 && r != -1 && r != -19) std::abort();
            if (r < 0) stop = true;
            if (r != 10) break;
        }
    }
    return 0;
}
