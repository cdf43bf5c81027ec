// Test-only assembly of whole world files.
#include "support/fileformat/WorldFile.h"

#include "fileformat/io/Keystream.h"

#include <algorithm>
#include <cassert>

namespace tvxtest {

uint32_t keystream_step(uint32_t state) {
    // The constants are the format's (shared with the reader); the arithmetic is written here
    // in 64 bits so that the writer does not lean on the reader's step.
    uint64_t wrapped = (uint64_t(state) * tvx::kKeystreamMultiplier + tvx::kKeystreamIncrement) & 0xFFFFFFFFu;
    return uint32_t(wrapped % tvx::kKeystreamModulus);
}

Bytes scramble(std::span<const uint8_t> body, uint32_t seed) {
    Bytes out(body.begin(), body.end());
    uint32_t state = seed;
    for (uint8_t& b : out) {
        state = keystream_step(state);
        b ^= uint8_t(state & 0xFF);
    }
    return out;
}

Bytes world_file(std::span<const uint8_t> body, const WorldFileOptions& o) {
    assert(o.magic.size() == 4 && o.version.size() == 4);
    ByteWriter w;
    w.raw(o.magic).raw(o.version);
    w.u32(o.seed).u32(o.spare);
    w.i32(o.total_length.value_or(int32_t(8 + 12 + body.size())));
    if (o.scrambled)
        w.raw(scramble(body, o.seed));
    else
        w.raw(body);
    Bytes file = w.take();
    if (o.truncate_at) file.resize(std::min(*o.truncate_at, file.size()));
    return file;
}

}  // namespace tvxtest
