// Gouraud shaders: ramp positions from the light-angle table, stepped per pair in integers.
#include "render/shaders/ShaderGouraud.h"

#include "render/Truncate.h"
#include "scene/LightTables.h"

namespace tvx::render {

const uint32_t kBlackRamp[kRampEntries] = {};

void RampShader::set_ramp(int32_t output, const uint32_t* ramp) { ramps_[output] = ramp != nullptr ? ramp : kBlackRamp; }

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
