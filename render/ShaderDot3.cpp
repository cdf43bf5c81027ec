// The bump lighting stage.
#include "render/ShaderDot3.h"

#include "render/Tables.h"

namespace tvx::render {

// Lights bump-mapped pixels: two packed vectors are multiplied as a dot product, the result is
// turned into an intensity through ACosInv, and that byte fills all four bytes of the output
// pixel. DoSpans feeds dot3_byte from slots 1 and 2 and writes slot 0, either over one flat
// stretch of pixels or run by run.
uint32_t dot3_byte(uint32_t a, uint32_t b) {
    const int32_t ax = int32_t(a & 0xFF) - 128, ay = int32_t((a >> 8) & 0xFF) - 128;
    const int32_t az = int32_t(a >> 16) - 32768;
    const int32_t bx = int32_t(b & 0xFF) - 128, by = int32_t((b >> 8) & 0xFF) - 128;
    const int32_t bz = int32_t((b >> 16) & 0xFF) - 128;
    // The first vector's z carries 16 bits against 8 for x and y, so the factor 256 brings all
    // terms to one scale. Straight on, 32767 * 127 = 4161409 gives index 16255.
    int32_t m = (ax * bx + ay * by) * 256 + az * bz;
    if (m < 0) m = 0;
    int32_t i = m >> 8;
    if (i > kACosInvEntries - 1) i = kACosInvEntries - 1;
    return uint32_t(ACosInv[i] >> 8);
}

}  // namespace tvx::render

void CTvx_ShaderDot3::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    using tvx::render::dot3_byte;
    if (!reference_ && scratch_only()) {
        uint32_t* out = buffer(0);
        const uint32_t* a = buffer(1);
        const uint32_t* b = buffer(2);
        for (int32_t k = 0; k < pixels; ++k) out[k] = dot3_byte(a[k], b[k]) * 0x01010101u;
        return;
    }
    tvx::render::for_each_run<3>(*binding_, spans, records, [](const tvx::render::RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k) {
            const uint32_t a = p[1][k], b = p[2][k];
            p[0][k] = dot3_byte(a, b) * 0x01010101u;
        }
    });
}

int32_t CTvx_ShaderDot3::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 0;
    return 0;
}
