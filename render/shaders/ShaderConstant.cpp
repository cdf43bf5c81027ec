// Constant shaders: fills, run by run into the frame or in one sweep over packed scratch buffers.
#include "render/shaders/ShaderConstant.h"

namespace {

using tvx::render::for_each_run;
using tvx::render::RunView;

template <int N>
void fill_constants(const CTvx_ShadePixelBuffer& b, bool reference, int32_t spans, int32_t pixels,
                    const Union32* records, const uint32_t* c) {
    bool packed = !reference;
    for (int32_t i = 0; i < N; ++i) packed = packed && b.entries[i].frame == 0;
    if (packed) {
        // Every output is a packed scratch buffer: the batch is one array per output.
        for (int32_t i = 0; i < N; ++i) {
            uint32_t* out = *b.entries[i].slot;
            const uint32_t v = c[i];
            for (int32_t k = 0; k < pixels; ++k) out[k] = v;
        }
        return;
    }
    for_each_run<N>(b, spans, records, [&](const RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k)
            for (int32_t i = 0; i < N; ++i) p[i][k] = c[i];
    });
}

}  // namespace

void CTvx_ShaderConstant1::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    fill_constants<1>(*binding_, reference_, spans, pixels, records, c_);
}
int32_t CTvx_ShaderConstant1::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 1;
    return 0;
}

void CTvx_ShaderConstant2::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    fill_constants<2>(*binding_, reference_, spans, pixels, records, c_);
}
int32_t CTvx_ShaderConstant2::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 2;
    return 0;
}

void CTvx_ShaderConstant3::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    fill_constants<3>(*binding_, reference_, spans, pixels, records, c_);
}
int32_t CTvx_ShaderConstant3::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 3;
    return 0;
}
