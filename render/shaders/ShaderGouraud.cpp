// Gouraud shaders: ramp positions from the light-angle table, stepped per pair in integers.
#include "render/shaders/ShaderGouraud.h"

#include "render/Truncate.h"
#include "render/shaders/PixelVectors.h"
#include "scene/materials/LightTables.h"

namespace tvx::render {

const uint32_t kBlackRamp[kRampEntries] = {};

void RampShader::set_ramp(int32_t output, const uint32_t* ramp) {
    ramps_[output] = ramp != nullptr ? ramp : kBlackRamp;
    pairs_stale_ = true;
}

namespace {

// The colour bytes of a ramp word in 16-bit lanes, each shifted left by `shift`; the top byte's lane 0.
[[maybe_unused]] uint64_t widen(uint32_t word, int32_t shift) {
    uint64_t w = 0;
    for (int32_t b = 0; b < 3; ++b) w |= uint64_t((word >> (8 * b)) & 0xFFu) << (16 * b + shift);
    return w;
}

}  // namespace

void RampShader::build_pairs() const {
    // A one-output stage has no second ramp: its table reads black there.
    const uint32_t* layer = ramps_[0];
    const uint32_t* base = outputs_ > 1 ? ramps_[1] : kBlackRamp;
#if defined(__SSE2__)
    // Four entries a step; a group rebuilds the table once, so this stays small beside its triangles.
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t i = 0; i < kRampEntries; i += 4) {
        const __m128i l = _mm_and_si128(load4(layer + i), colour);
        const __m128i b = _mm_and_si128(load4(base + i), colour);
        _mm_store_si128(reinterpret_cast<__m128i*>(pairs_.layer + i), _mm_slli_epi16(_mm_unpacklo_epi8(l, zero), 8));
        _mm_store_si128(reinterpret_cast<__m128i*>(pairs_.layer + i + 2), _mm_slli_epi16(_mm_unpackhi_epi8(l, zero), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs_.base + i), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pairs_.base + i + 2), _mm_unpackhi_epi8(b, zero));
    }
#else
    for (int32_t i = 0; i < kRampEntries; ++i) {
        pairs_.layer[i] = widen(layer[i], 8);
        pairs_.base[i] = widen(base[i], 0);
    }
#endif
    // The same entries side by side, for the 256-bit loops.
    for (int32_t i = 0; i < kRampEntries; ++i) {
        pairs_.both[2 * i] = pairs_.layer[i];
        pairs_.both[2 * i + 1] = pairs_.base[i];
    }
    pairs_stale_ = false;
}

int32_t RampShader::GetDataSize(int32_t& words, int32_t& count) const {
    words = 1;
    count = outputs_;
    return kNeedsInitTriangle;
}

void RampShader::InitTriangle(const CTvx_TriGradientCalc& g, const uint32_t* values) {
    plane_ = plane_of(g, ramp_position(vertex_float(values, 0)), ramp_position(vertex_float(values, stride_)),
                      ramp_position(vertex_float(values, 2 * stride_)));
}

void RampShader::shade(int32_t spans, const Union32* records) {
    with_outputs(outputs_, !reference_, [&]<int N, bool kFast>() { shade_n<N, kFast>(spans, records); });
}

template <int N, bool kFast>
void RampShader::shade_n(int32_t spans, const Union32* records) {
    const uint32_t* ramps[N];
    for (int32_t i = 0; i < N; ++i) ramps[i] = ramps_[i];
    float e = 0.0f, f = 0.0f;
    for_each_run<N>(*binding_, spans, records, [&](const RunView& run, uint32_t* const* p) {
        if (run.new_line) {
            e = run.line->start(plane_);
            f = run.line->step(plane_);
        }
        uint32_t g = uint32_t(tvx::render::trunc_i32(e + f * run.offset));
        int32_t k = 0;
        for (int32_t pr = 0; pr < run.pair_count; ++pr) {
            const int32_t count = run.pairs[2 * pr].i();
            const uint32_t step = uint32_t(tvx::render::trunc_i32(f * run.pairs[2 * pr + 1].f()));
            if constexpr (kFast) {
                uint32_t* o0 = p[0] + k;
                uint32_t* o1 = N > 1 ? p[1] + k : nullptr;
                uint32_t* o2 = N > 2 ? p[2] + k : nullptr;
                // When both ends of the pair lie inside the ramp, so does every position between
                // them (no 32-bit wrap in between), and the clamp can go.
                const int64_t first = int32_t(g);
                const int64_t last = first + int64_t(int32_t(step)) * (count - 1);
                constexpr int64_t kEnd = int64_t(kRampEntries) << 16;
                if (first >= 0 && first < kEnd && last >= 0 && last < kEnd) {
                    for (int32_t j = 0; j < count; ++j) {
                        const uint32_t idx = g >> 16;
                        o0[j] = ramps[0][idx];
                        if constexpr (N > 1) o1[j] = ramps[1][idx];
                        if constexpr (N > 2) o2[j] = ramps[2][idx];
                        g += step;
                    }
                } else {
                    for (int32_t j = 0; j < count; ++j) {
                        const uint32_t idx = ramp_index(int32_t(g));
                        o0[j] = ramps[0][idx];
                        if constexpr (N > 1) o1[j] = ramps[1][idx];
                        if constexpr (N > 2) o2[j] = ramps[2][idx];
                        g += step;
                    }
                }
                k += count;
            } else {
                for (int32_t j = 0; j < count; ++j, ++k) {
                    const int32_t pos = int32_t(g);
                    int32_t idx = pos >> 16;
                    if (idx > 255) idx = 255;
                    if (idx < 0) idx = 0;
                    for (int32_t i = 0; i < N; ++i) p[i][k] = ramps[i][idx];
                    g += step;
                }
            }
        }
    });
}

}  // namespace tvx::render
