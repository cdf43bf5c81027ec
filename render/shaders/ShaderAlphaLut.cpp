// Look-up shaders: the input is read before any output is written, so a stage may overwrite it.
#include "render/shaders/ShaderAlphaLut.h"

#include "render/shaders/ShaderGouraud.h"

namespace tvx::render {

// Maps the low byte of each input word through one colour table per output, in a flat loop over
// packed scratch buffers or run by run along the span records. Setting a table also marks the
// interleaved pairs and the angle selection as out of date, and both are renewed only when next
// asked for.
void LookupShader::set_table(int32_t output, const uint32_t* table) {
    tables_[output] = table != nullptr ? table : kBlackRamp;
    pairs_stale_ = true;
    angles_selected_ = false;
}

void LookupShader::build_pairs() const {
    // A one-output stage has no second table: it reads black there.
    const uint32_t* layer = tables_[0];
    const uint32_t* base = outputs_ > 1 ? tables_[1] : kBlackRamp;
    for (int32_t i = 0; i < kRampEntries; ++i) {
        pairs_[2 * i] = layer[i];
        pairs_[2 * i + 1] = base[i];
    }
    // From here a table changed in place goes unnoticed until set_table marks the pairs stale
    // again.
    pairs_stale_ = false;
}

int32_t LookupShader::GetDataSize(int32_t& words, int32_t& count) const {
    words = 0;
    count = 0;
    return 0;
}

void LookupShader::DoSpans(int32_t spans, int32_t pixels, const Union32* records) {
    switch (outputs_) {
        case 1: look_up<1>(spans, pixels, records); break;
        case 2: look_up<2>(spans, pixels, records); break;
        default: look_up<3>(spans, pixels, records); break;
    }
}

template <int N>
void LookupShader::look_up(int32_t spans, int32_t pixels, const Union32* records) {
    const uint32_t* t[N];
    for (int32_t i = 0; i < N; ++i) t[i] = tables_[i];
    // With no frame entry there are no hidden pixels to step over, so index k is the same pixel in
    // all N + 1 buffers and the records need no walk.
    if (!reference_ && scratch_only()) {
        const uint32_t* in = buffer(N);
        uint32_t* o[N];
        for (int32_t i = 0; i < N; ++i) o[i] = buffer(i);
        for (int32_t k = 0; k < pixels; ++k) {
            const uint32_t x = in[k] & 0xFF;
            for (int32_t i = 0; i < N; ++i) o[i][k] = t[i][x];
        }
        return;
    }
    for_each_run<N + 1>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        for (int32_t k = 0; k < run.pixels; ++k) {
            const uint32_t x = p[N][k] & 0xFF;
            for (int32_t i = 0; i < N; ++i) p[i][k] = t[i][x];
        }
    });
}

}  // namespace tvx::render
