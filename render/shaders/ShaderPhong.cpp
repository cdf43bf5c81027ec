// Highlight shaders: the square per pixel on short pairs, forward differences on longer ones.
#include "render/shaders/ShaderPhong.h"

#include "render/Truncate.h"
#include "render/shaders/ShaderGouraud.h"
#include "scene/materials/LightTables.h"

namespace tvx::render {

// A null ramp becomes the black one, so the pixel loops can read through every bound ramp without
// a test. The pointer is kept, so the ramp must outlive its use here.
void HighlightShader::set_ramp(int32_t output, const uint32_t* ramp) {
    ramps_[output] = ramp != nullptr ? ramp : kBlackRamp;
}

int32_t HighlightShader::GetDataSize(int32_t& words, int32_t& count) const {
    // InitTriangle reads only words 0 and 1 of these four.
    words = 4;
    count = 1;
    return kNeedsInitTriangle;
}

void HighlightShader::InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) {
    // The stride is the distance in words between the same value of neighbouring vertices, so the
    // three corners lie at 0, n and 2n.
    const int32_t n = stride_;
    constexpr float k = scene::tables::kCosineScale;
    s_ = plane_of(g, vertex_float(values, 0) * k, vertex_float(values, n) * k, vertex_float(values, 2 * n) * k);
    t_ = plane_of(g, vertex_float(values, 1) * k, vertex_float(values, n + 1) * k, vertex_float(values, 2 * n + 1) * k);
}

void HighlightShader::DoSpans(int32_t spans, int32_t, const Union32* records) {
    // The output count and the path become template arguments here, once per batch, so the pixel
    // loops carry no test for either.
    with_outputs(outputs_, !reference_, [&]<int N, bool kFast>() { shade_n<N, kFast>(spans, records); });
}

template <int N, bool kFast>
void HighlightShader::shade_n(int32_t spans, const Union32* records) {
    const uint32_t* ramps[N];
    for (int32_t i = 0; i < N; ++i) ramps[i] = ramps_[i];
    // These live outside the run callback because only the first run of a line sets them; later
    // runs on that line reuse them with their own offset.
    float es = 0.0f, fs = 0.0f, et = 0.0f, ft = 0.0f;
    for_each_run<N>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        if (run.new_line) {
            es = run.line->start(s_);
            fs = run.line->step(s_);
            et = run.line->start(t_);
            ft = run.line->step(t_);
        }
        float s = es + fs * run.offset;
        float t = et + ft * run.offset;
        int32_t k = 0;
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            const int32_t c = run.pairs[2 * pr].i();
            const float scale = run.pairs[2 * pr + 1].f();
            const float ds = fs * scale;
            const float dt = ft * scale;
            // Short pairs square the coordinates afresh at each pixel, which spares them the
            // set-up of the differences.
            if (c <= 4) {
                for (int32_t j = 0; j < c; ++j, ++k) {
                    const uint32_t v = ACosByteMaskedLong[highlight_index(tvx::render::trunc_i32(s * s + t * t))];
                    for (int32_t i = 0; i < N; ++i) p[i][k] = ramps[i][v & 0xFF];
                    s += ds;
                    t += dt;
                }
                continue;
            }
            // Pairs of more than 4 pixels start 65536 higher than the per-pixel square would.
            uint32_t d = uint32_t(tvx::render::trunc_i32(s * s + t * t)) + 65536u;
            // e is the first difference of s * s + t * t and f the constant second difference.
            // With s = 3, ds = 1 and t and dt zero, e is 7 and f is 2, so the square runs 9, 16,
            // 25. Unsigned words make the sums wrap in a defined way.
            uint32_t e = uint32_t(tvx::render::trunc_i32(ds * (ds + 2.0f * s) + dt * (dt + 2.0f * t)));
            const uint32_t f = uint32_t(tvx::render::trunc_i32(2.0f * (ds * ds + dt * dt)));
            if constexpr (kFast) {
                uint32_t* o0 = p[0] + k;
                // The null pointers for missing outputs are never written, because the stores
                // below are compiled only for the matching N.
                uint32_t* o1 = N > 1 ? p[1] + k : nullptr;
                uint32_t* o2 = N > 2 ? p[2] + k : nullptr;
                for (int32_t j = 0; j < c; ++j) {
                    const uint32_t v = ACosByteMaskedLong[highlight_index(int32_t(d))] & 0xFF;
                    o0[j] = ramps[0][v];
                    if constexpr (N > 1) o1[j] = ramps[1][v];
                    if constexpr (N > 2) o2[j] = ramps[2][v];
                    d += e;
                    e += f;
                }
                k += c;
            } else {
                for (int32_t j = 0; j < c; ++j, ++k) {
                    // The word is read as signed, so a value that drifted below zero clamps to
                    // entry 0 instead of a huge index. The added 65536 alone moves the index up by
                    // 4 entries.
                    int32_t r = int32_t(d) >> 14;
                    if (r < 0) r = 0;
                    if (r > 65535) r = 65535;
                    const uint32_t v = ACosByteMaskedLong[r];
                    for (int32_t i = 0; i < N; ++i) p[i][k] = ramps[i][v & 0xFF];
                    d += e;
                    e += f;
                }
            }
            // The next pair starts from the float coordinates, advanced by the whole pair, so
            // rounding gathered in d and e does not carry over.
            s += float(c) * ds;
            t += float(c) * dt;
        }
    });
}

}  // namespace tvx::render
