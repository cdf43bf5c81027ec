// Constant shaders: fills, run by run into the frame or in one sweep over packed scratch buffers.
#include "render/shaders/ShaderConstant.h"

namespace tvx::render {

template <int N>
void ConstantShader<N>::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    const CTvx_ShadePixelBuffer& b = *binding_;
    // Local copies: the stores below could otherwise alias the members and force reloads.
    uint32_t c[N];
    for (int32_t i = 0; i < N; ++i) c[i] = c_[i];
    bool packed = !reference_;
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

template class ConstantShader<1>;
template class ConstantShader<2>;
template class ConstantShader<3>;

}  // namespace tvx::render
