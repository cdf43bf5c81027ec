// The depth test and shading of a triangle's short spans in one pass (level lines of affine
// triangles, and the lines of perspective triangles' spans that their record would give them), on
// the point-sampled fused chains: the triangle's depth, ramp and texel-coordinate planes are set up in
// the lanes of one vector, the start values of four rows' spans come from a few vector steps, and
// the chain's state is read once per triangle instead of once per span. Positions, steps and
// pixels are those of the two-pass form.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "render/Truncate.h"
#include "render/shaders/FusedChain.h"
#include "render/shaders/PixelVectors.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderTexture.h"
#include "render/shaders/WideLanes.h"

namespace tvx::render {

// Lane-wise plane_of: lane i of the result is plane_of(g, a0[i], a1[i], a2[i]) to the bit (the one
// plane rule, taken lane by lane).
struct Planes4 {
    __m128 gx;
    __m128 gy;
    __m128 g0;
};

inline Planes4 planes4_of(const CTvx_TriGradientCalc& g, __m128 a0, __m128 a1, __m128 a2) {
    const auto p = rules::plane_lanes(g.dy1_a, g.dy2_a, g.dx1_a, g.dx2_a, g.x0, g.y0, a0, a1, a2);
    return Planes4{p.gx, p.gy, p.g0};
}

// Whether the small walk's texel addressing serves a texture: the row and column of a texel come
// out of one 16-bit multiply-add, so the width must be a power of two (the column and the row's
// offset then share no bit, and their sum is their or) of at most 2^14 texels, and the row mask
// below 2^15 (each factor and term stays a positive 16-bit word).
inline bool small_spans_fit(const TexelAddress& t) {
    if (t.v_shift < 2 || t.v_shift > 16) return false;
    const uint32_t log2w = uint32_t(16 - t.v_shift);
    const uint32_t w = t.width;
    return w == (uint32_t(1) << log2w) && t.u_mask == w - 1 && (t.v_mask >> log2w) <= 0x7FFF &&
           ((t.v_mask >> log2w) << log2w) == t.v_mask;
}

template <bool kRamp, bool kTransparent, DepthSpan::Mode kMode>
class FusedShortSpans {
public:
    // Lanes: 0 depth, 1 ramp position, 2 u, 3 v. The texture must fit small_spans_fit. The
    // stages read a vertex's cosine at word `ramp_word` and its texel coordinates at `uv_word` on,
    // vertices `stride` words apart.
    FusedShortSpans(const FusedChain& chain, int32_t ramp_word, int32_t uv_word, int32_t stride)
        : texture_(static_cast<const CTvx_ShaderTexture32*>(chain.GetTexture())),
          tex_(texture_->address()),
          ramp_word_(ramp_word),
          uv_word_(uv_word),
          stride_(stride),
          uv_scale_(_mm_setr_ps(texture_->u_scale(), texture_->v_scale(), texture_->u_scale(), texture_->v_scale())),
          blend_(kTransparent
                     ? widen_high(static_cast<const CTvx_ShaderMultiplyConstAdd*>(chain.GetBlend())->GetConstant())
                     : _mm_setzero_si128()),
          word_mask_(_mm_setr_epi16(int16_t(tex_.u_mask), int16_t(tex_.v_mask >> (16 - tex_.v_shift)), 0, 0, 0, 0,
                                    0, 0)),
          word_factor_(_mm_setr_epi16(1, int16_t(1 << (16 - tex_.v_shift)), 0, 0, 0, 0, 0, 0)) {
        if constexpr (kRamp) {
            const auto* ramp = static_cast<const RampShader*>(chain.GetSource());
            pairs_ = ramp->pairs().layer;
        } else {
            const auto* c = static_cast<const CTvx_ShaderConstant2*>(chain.GetSource());
            layer_colour_ = widen_high(c->output(0));
            base_colour_ = widen(c->output(1));
        }
    }

    // The values of the three corners of the triangle whose vertex words start at `vertices` as the
    // stages' own triangle set-up takes them, one vector a corner (lanes: depth, ramp position, u,
    // v); the depths come in lanes 0..2 of `depth`. The ramp positions are worked out for the three
    // corners in one vector, and each corner's u and v (adjacent words) are scaled as a pair.
    void corners(__m128 depth, const uint32_t* vertices, __m128 out[3]) const {
        const int32_t stride = stride_;
        const uint32_t* const ramp_words = vertices + ramp_word_;
        const uint32_t* const uv = vertices + uv_word_;
        const __m128 g = kRamp ? ramp_positions3(_mm_castsi128_ps(_mm_setr_epi32(
                                     int32_t(ramp_words[0]), int32_t(ramp_words[stride]), int32_t(ramp_words[2 * stride]), 0)))
                               : _mm_setzero_ps();
        // Depth and ramp position of corners 0, 1 and of corner 2, interleaved.
        const __m128 zg01 = _mm_unpacklo_ps(depth, g);
        const __m128 zg2 = _mm_unpackhi_ps(depth, g);
        // The point-sampling stage's coordinates carry no filter bias.
        const __m128 uv01 = _mm_mul_ps(
            _mm_loadh_pi(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv))),
                         reinterpret_cast<const __m64*>(uv + stride)),
            uv_scale_);
        const __m128 uv2 =
            _mm_mul_ps(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(uv + 2 * stride))), uv_scale_);
        out[0] = _mm_movelh_ps(zg01, uv01);
        out[1] = _mm_shuffle_ps(zg01, uv01, _MM_SHUFFLE(3, 2, 3, 2));
        out[2] = _mm_movelh_ps(zg2, uv2);
    }

    // Takes the triangle's planes; a short span's line runs level (slope 0), so the per-unit
    // change of each value along it and the integer steps of a unit pair are the triangle's.
    // Kept with the lanes turned to u, v, ramp position, depth: the pixel loop's order.
    void set_planes(const Planes4& p, float depth_step) {
        constexpr int kTurn = _MM_SHUFFLE(0, 1, 3, 2);
        gx_ = _mm_shuffle_ps(p.gx, p.gx, kTurn);
        gy_ = _mm_shuffle_ps(p.gy, p.gy, kTurn);
        g0_ = _mm_shuffle_ps(p.g0, p.g0, kTurn);
        step_ = _mm_add_ps(gx_, _mm_mul_ps(gy_, _mm_setzero_ps()));
        // The unit pair's step truncated (a product by a scale of 1 leaves every value as it is).
        steps_ = _mm_cvttps_epi32(step_);
        dz_ = uint32_t(trunc_i32(depth_step));
    }

    // set_planes() with the planes and steps already turned to the pixel loop's lanes (u, v, ramp
    // position, depth) and the depth's integer step, as a run's triangles set up side by side
    // give them: the same values set_planes() makes of them.
    void set_turned_planes(__m128 gx, __m128 gy, __m128 g0, __m128 step, __m128i steps, uint32_t dz) {
        gx_ = gx;
        gy_ = gy;
        g0_ = g0;
        step_ = step;
        steps_ = steps;
        dz_ = dz;
    }

    // What corners() reads, for a set-up of several triangles at once: where a vertex's cosine and
    // texel coordinates lie and the vertices' spacing (words), and the coordinates' scales.
    int32_t ramp_word() const { return ramp_word_; }
    int32_t uv_word() const { return uv_word_; }
    int32_t vertex_stride() const { return stride_; }
    float u_scale() const { return _mm_cvtss_f32(uv_scale_); }
    float v_scale() const { return _mm_cvtss_f32(_mm_shuffle_ps(uv_scale_, uv_scale_, _MM_SHUFFLE(1, 1, 1, 1))); }

    // The start values of the spans of up to kRows rows, a row a vector with the lanes of the
    // pixel loop (u, v, ramp position, depth; the depth of no use there): each value's line start
    // through (xl, centre) and its value at the span's first pixel. 24 rows: the halves of the
    // triangles of meshes in a window mostly fit one batch (16 left the 17th row of a 17-row half
    // a batch of its own, a few percent of such frames), and the eight-row steps need a multiple
    // of eight.
    static constexpr int32_t kRows = 24;
    struct Rows {
        __m128 start[kRows];
        __m128i at[kRows];
    };
    // Rows k..k + 3 of `r` from four rows' line starts and first pixels, one row a lane (k + 3 <
    // kRows). All four are worked out, also those past a triangle's last row, which nothing reads:
    // a branch on how many are wanted would go wrong at the end of most triangle halves.
    [[gnu::always_inline]] void rows(Rows& r, int32_t k, __m128 xl, __m128 centre, __m128 pos) const {
        const auto row = [&]<int kLane>() __attribute__((always_inline)) {
            constexpr int kAll = _MM_SHUFFLE(kLane, kLane, kLane, kLane);
            const __m128 start = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx_, _mm_shuffle_ps(xl, xl, kAll)),
                                                       _mm_mul_ps(gy_, _mm_shuffle_ps(centre, centre, kAll))),
                                            g0_);
            r.start[k + kLane] = start;
            r.at[k + kLane] = _mm_cvttps_epi32(_mm_add_ps(start, _mm_mul_ps(step_, _mm_shuffle_ps(pos, pos, kAll))));
        };
        row.template operator()<0>();
        row.template operator()<1>();
        row.template operator()<2>();
        row.template operator()<3>();
    }

    // What the first run of a perspective triangle's span starts from, for up to kRows rows: the
    // integer values at its first pixel and their integer steps a pixel, lanes as in Rows (the
    // depth lane, which no run reads, repeats the ramp position), and the ramp position's value
    // and step again as plain integers.
    struct Lines {
        __m128i at[kRows];
        __m128i step[kRows];
        alignas(16) int32_t ramp_at[kRows];
        alignas(16) int32_t ramp_step[kRows];
    };
    // The planes of u, v and the ramp position, each value's in all four lanes, for lines().
    struct LinePlanes {
        __m128 gx[3], gy[3], g0[3];
    };
    LinePlanes line_planes() const {
        LinePlanes p;
        p.gx[0] = _mm_shuffle_ps(gx_, gx_, _MM_SHUFFLE(0, 0, 0, 0));
        p.gx[1] = _mm_shuffle_ps(gx_, gx_, _MM_SHUFFLE(1, 1, 1, 1));
        p.gx[2] = _mm_shuffle_ps(gx_, gx_, _MM_SHUFFLE(2, 2, 2, 2));
        p.gy[0] = _mm_shuffle_ps(gy_, gy_, _MM_SHUFFLE(0, 0, 0, 0));
        p.gy[1] = _mm_shuffle_ps(gy_, gy_, _MM_SHUFFLE(1, 1, 1, 1));
        p.gy[2] = _mm_shuffle_ps(gy_, gy_, _MM_SHUFFLE(2, 2, 2, 2));
        p.g0[0] = _mm_shuffle_ps(g0_, g0_, _MM_SHUFFLE(0, 0, 0, 0));
        p.g0[1] = _mm_shuffle_ps(g0_, g0_, _MM_SHUFFLE(1, 1, 1, 1));
        p.g0[2] = _mm_shuffle_ps(g0_, g0_, _MM_SHUFFLE(2, 2, 2, 2));
        return p;
    }
    // Rows k..k + 3 of `l` from four rows' interpolation lines (start (x, y), rise `slope`, scale
    // `scale` from the span's length to the line's) and their first pixels' positions `pos`, one
    // row a lane, with the operations rest_of_line() takes for a run's start and steps: worked out
    // side by side before the rows' pixels, so that a row's first pixel waits for no chain of
    // products and conversions of its own. Each value goes for the four rows in one vector (the
    // same operations, lane by lane), and the results are turned to a row a vector after. Like
    // rows(), all four are worked out.
    [[gnu::always_inline]] static void lines(Lines& l, int32_t k, const LinePlanes& p, __m128 x, __m128 y,
                                             __m128 slope, __m128 scale, __m128 pos) {
        // How far along its line a run from the first pixel starts: its position moved on by the
        // hidden stretch of none before it.
        const __m128 along = _mm_mul_ps(_mm_add_ps(pos, _mm_setzero_ps()), scale);
        __m128i at[3], step[3];
#pragma GCC unroll 3
        for (int32_t c = 0; c < 3; ++c) {
            const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(p.gx[c], x), _mm_mul_ps(p.gy[c], y)), p.g0[c]);
            const __m128 f = _mm_add_ps(p.gx[c], _mm_mul_ps(p.gy[c], slope));
            step[c] = _mm_cvttps_epi32(_mm_mul_ps(f, scale));
            at[c] = _mm_cvttps_epi32(_mm_add_ps(e, _mm_mul_ps(f, along)));
        }
        to_rows(l.at + k, at);
        to_rows(l.step + k, step);
        _mm_store_si128(reinterpret_cast<__m128i*>(l.ramp_at + k), at[2]);
        _mm_store_si128(reinterpret_cast<__m128i*>(l.ramp_step + k), step[2]);
    }

#if defined(__x86_64__) && defined(__GNUC__)
    // rows() and lines() for eight rows k..k + 7 (k + 7 < kRows), one row a lane of the 256-bit
    // inputs, for processors with AVX2: the same operations lane by lane, each 128-bit half
    // working out four rows as the four-row forms do (rows k + i in the low half, k + 4 + i in
    // the high one).
    TVX_AVX2 void rows8(Rows& r, int32_t k, __m256 xl, __m256 centre, __m256 pos) const {
        const __m256 gx = _mm256_set_m128(gx_, gx_), gy = _mm256_set_m128(gy_, gy_);
        const __m256 g0 = _mm256_set_m128(g0_, g0_), step = _mm256_set_m128(step_, step_);
        row8<0>(r, k, gx, gy, g0, step, xl, centre, pos);
        row8<1>(r, k, gx, gy, g0, step, xl, centre, pos);
        row8<2>(r, k, gx, gy, g0, step, xl, centre, pos);
        row8<3>(r, k, gx, gy, g0, step, xl, centre, pos);
    }
    TVX_AVX2 static void lines8(Lines& l, int32_t k, const LinePlanes& p, __m256 x, __m256 y, __m256 slope,
                                __m256 scale, __m256 pos) {
        const __m256 along = _mm256_mul_ps(_mm256_add_ps(pos, _mm256_setzero_ps()), scale);
        __m256i at[3], step[3];
#pragma GCC unroll 3
        for (int32_t c = 0; c < 3; ++c) {
            const __m256 gx = _mm256_set_m128(p.gx[c], p.gx[c]), gy = _mm256_set_m128(p.gy[c], p.gy[c]);
            const __m256 g0 = _mm256_set_m128(p.g0[c], p.g0[c]);
            const __m256 e = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, x), _mm256_mul_ps(gy, y)), g0);
            const __m256 f = _mm256_add_ps(gx, _mm256_mul_ps(gy, slope));
            step[c] = _mm256_cvttps_epi32(_mm256_mul_ps(f, scale));
            at[c] = _mm256_cvttps_epi32(_mm256_add_ps(e, _mm256_mul_ps(f, along)));
        }
        to_rows8(l.at + k, at);
        to_rows8(l.step + k, step);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.ramp_at + k), at[2]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(l.ramp_step + k), step[2]);
    }
#endif

    // What the pixel loop reads, copied out of the object so that a row walk keeps it in
    // registers while it stores pixels.
    struct State {
        uint32_t dz;
        const uint32_t* texels;
        // RampPairs of the source's ramps (the layer entries, the base entries after them).
        const uint64_t* pairs;
        // Widened as mul_add1_wide takes them.
        __m128i layer_colour, base_colour, blend;
        // The change of u, v, the ramp position and depth along a line and their integer steps.
        __m128 f;
        __m128i guv_step;
        // The ramp position's integer step (lane 2 of guv_step).
        int32_t dg;
        // For the integer parts of u and v as 16-bit words 0 and 1: the masks of the texel column
        // and row, and the factors that make them the texel index.
        __m128i word_mask, word_factor;
        // The planes, lanes as above, for spans whose line is not level.
        __m128 gx, gy, g0;
    };
    State state() const {
        return {dz_,    tex_.texels,   pairs_,     layer_colour_, base_colour_, blend_, step_,
                steps_, lane2(steps_), word_mask_, word_factor_,  gx_,          gy_,    g0_};
    }

    // Tests the `n` depth words from `depth` against depths from z on, and shades the visible runs
    // into `out`: the span of row `j` of `r`, whose first pixel lies at `pos` along its level
    // interpolation line, with the chain's state `s`. Answers the visible pixel count.
    [[gnu::always_inline]] static int32_t span_row(const State& s, const Rows& r, int32_t j, int32_t* depth, uint32_t z,
                                                   int32_t n, uint32_t* out, float pos) {
        const int32_t end = first_run(s, r, j, depth, z, n, out);
        if (end >= n) return n;
        return end + rest_of_row(s, r, j, depth, z, n, out, pos, end);
    }

    // span_row() in two parts, for a row walk that draws its rows' first runs before the rest,
    // which the rare hidden pixels leave: first_run() shades the run from the span's first pixel
    // and answers its length (0 when that pixel is hidden); rest_of_row() shades the runs after
    // the first `end` pixels (end < n) and answers their visible pixel count.
    [[gnu::always_inline]] static int32_t first_run(const State& s, const Rows& r, int32_t j, int32_t* depth,
                                                    uint32_t z, int32_t n, uint32_t* out) {
        // Mostly the whole span shows: its one run starts with the values that came with the row.
        if (!visible(depth[0], z)) return 0;
        return run(s, depth, z, n, out, 0, r.at[j]);
    }
    static int32_t rest_of_row(const State& s, const Rows& r, int32_t j, int32_t* depth, uint32_t z, int32_t n,
                               uint32_t* out, float pos, int32_t end) {
        if (end == 0) return later_runs(s, r, j, depth, z, n, out, pos, 0);
        return later_runs(s, r, j, depth, z + uint32_t(end) * s.dz, n, out, pos + float(end), end);
    }

    // The same for a span of a perspective triangle whose record would hold one pair per visible
    // run, in two parts as first_run() and rest_of_row(): its interpolation line starts at (x, y)
    // and rises by `slope`; the run at `pos` pixels from the line's left end starts pos r along it
    // and steps by r a pixel, r being the line's length over the span's. The values, their integer
    // steps and the positions follow the record writer's and the chain's float operations one by
    // one. first_line_run() shades the run from the span's first pixel with the values and steps
    // of row `j` of `l` (worked out by lines()) and answers its length: 0 when that pixel is
    // hidden and a later one shows, -1 when every pixel is hidden (spans behind nearer ones are
    // passed over here, with no call).
    [[gnu::always_inline]] static int32_t first_line_run(const State& s, const Lines& l, int32_t j, int32_t* depth,
                                                         uint32_t z, int32_t n, uint32_t* out) {
        if (!visible(depth[0], z)) return any_shows(depth, z, s.dz, n) ? 0 : -1;
        State t = s;
        t.guv_step = l.step[j];
        t.dg = l.ramp_step[j];
        return run(t, depth, z, n, out, 0, l.at[j], l.ramp_at[j]);
    }
    // The runs after the first `end` pixels (end < n), from pixel `end` on, `pos` being the first
    // pixel's position; answers their visible pixel count. Past a first run the position moves on
    // by its length, as past any other run (lines() started that run at pos + 0, which differs
    // from pos only in the sign of a zero, and no sum with a length keeps that sign).
    [[gnu::noinline]] static int32_t rest_of_line(const State& s, const Lines& l, int32_t j, float x, float y,
                                                  float slope, float r, int32_t* depth, uint32_t z, int32_t n,
                                                  uint32_t* out, float pos, int32_t end) {
        State t = s;
        t.guv_step = l.step[j];
        t.dg = lane2(t.guv_step);
        int32_t i = end, shown = 0;
        z += uint32_t(end) * s.dz;
        if (end > 0) pos += float(end);
        const __m128 e = _mm_add_ps(_mm_add_ps(_mm_mul_ps(s.gx, _mm_set1_ps(x)), _mm_mul_ps(s.gy, _mm_set1_ps(y))), s.g0);
        const __m128 f = _mm_add_ps(s.gx, _mm_mul_ps(s.gy, _mm_set1_ps(slope)));
        while (true) {
            const int32_t hidden = i;
            while (i < n && !visible(depth[i], z)) {
                z += s.dz;
                ++i;
            }
            if (i >= n) break;
            pos += float(i - hidden);
            const int32_t begin = i;
            i = run(t, depth, z, n, out, i, _mm_cvttps_epi32(_mm_add_ps(e, _mm_mul_ps(f, _mm_set1_ps(pos * r)))));
            shown += i - begin;
            z += uint32_t(i - begin) * s.dz;
            if (i >= n) break;
            pos += float(i - begin);
        }
        return shown;
    }

private:
    // Four rows' u, v and ramp positions (a value a vector, a row a lane) as a row a vector: u, v,
    // the ramp position twice.
    [[gnu::always_inline]] static void to_rows(__m128i* out, const __m128i value[3]) {
        const __m128i uv01 = _mm_unpacklo_epi32(value[0], value[1]);
        const __m128i uv23 = _mm_unpackhi_epi32(value[0], value[1]);
        const __m128i gg01 = _mm_unpacklo_epi32(value[2], value[2]);
        const __m128i gg23 = _mm_unpackhi_epi32(value[2], value[2]);
        out[0] = _mm_unpacklo_epi64(uv01, gg01);
        out[1] = _mm_unpackhi_epi64(uv01, gg01);
        out[2] = _mm_unpacklo_epi64(uv23, gg23);
        out[3] = _mm_unpackhi_epi64(uv23, gg23);
    }

#if defined(__x86_64__) && defined(__GNUC__)
    // Row k + kLane of rows() in the low half of each result, row k + 4 + kLane in the high one.
    template <int kLane>
    TVX_AVX2 void row8(Rows& r, int32_t k, __m256 gx, __m256 gy, __m256 g0, __m256 step, __m256 xl, __m256 centre,
                       __m256 pos) const {
        constexpr int kAll = _MM_SHUFFLE(kLane, kLane, kLane, kLane);
        const __m256 start = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(gx, _mm256_shuffle_ps(xl, xl, kAll)), _mm256_mul_ps(gy, _mm256_shuffle_ps(centre, centre, kAll))),
            g0);
        const __m256i at = _mm256_cvttps_epi32(_mm256_add_ps(start, _mm256_mul_ps(step, _mm256_shuffle_ps(pos, pos, kAll))));
        r.start[k + kLane] = _mm256_castps256_ps128(start);
        r.start[k + 4 + kLane] = _mm256_extractf128_ps(start, 1);
        r.at[k + kLane] = _mm256_castsi256_si128(at);
        r.at[k + 4 + kLane] = _mm256_extracti128_si256(at, 1);
    }
    // to_rows() on each half: rows k..k + 3 from the low halves, k + 4..k + 7 from the high ones.
    TVX_AVX2 static void to_rows8(__m128i* out, const __m256i value[3]) {
        const __m256i uv01 = _mm256_unpacklo_epi32(value[0], value[1]);
        const __m256i uv23 = _mm256_unpackhi_epi32(value[0], value[1]);
        const __m256i gg01 = _mm256_unpacklo_epi32(value[2], value[2]);
        const __m256i gg23 = _mm256_unpackhi_epi32(value[2], value[2]);
        const __m256i rows[4] = {_mm256_unpacklo_epi64(uv01, gg01), _mm256_unpackhi_epi64(uv01, gg01),
                                 _mm256_unpacklo_epi64(uv23, gg23), _mm256_unpackhi_epi64(uv23, gg23)};
#pragma GCC unroll 4
        for (int32_t i = 0; i < 4; ++i) {
            out[i] = _mm256_castsi256_si128(rows[i]);
            out[4 + i] = _mm256_extracti128_si256(rows[i], 1);
        }
    }
#endif

    static int32_t lane2(__m128i v) { return _mm_cvtsi128_si32(_mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2))); }

    static bool visible(int32_t held, uint32_t z) { return kMode == DepthSpan::Mode::Ignore || int32_t(z) > held; }

    // Whether any of the `n` pixels from `depth` shows, their depths being z, z + dz, ...: four
    // pixels a compare, the last four ending at the span's last pixel (spans of fewer than four
    // go one pixel at a time). Only the span's own depth words are read.
    [[gnu::always_inline]] static bool any_shows(const int32_t* depth, uint32_t z, uint32_t dz, int32_t n) {
        if (n < 4) {
            for (int32_t i = 0; i < n; ++i, z += dz)
                if (visible(depth[i], z)) return true;
            return false;
        }
        const __m128i lanes = _mm_setr_epi32(0, int32_t(dz), int32_t(2 * dz), int32_t(3 * dz));
        const __m128i step = _mm_set1_epi32(int32_t(4 * dz));
        __m128i zs = _mm_add_epi32(_mm_set1_epi32(int32_t(z)), lanes);
        const int32_t last = n - 4;
        for (int32_t i = 0; i < last; i += 4, zs = _mm_add_epi32(zs, step)) {
            const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
            if (_mm_movemask_epi8(_mm_cmpgt_epi32(zs, held)) != 0) return true;
        }
        zs = _mm_add_epi32(_mm_set1_epi32(int32_t(z + uint32_t(last) * dz)), lanes);
        const __m128i held = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + last));
        return _mm_movemask_epi8(_mm_cmpgt_epi32(zs, held)) != 0;
    }

    // Shades the visible run from pixel i (which shows) with its values `guv`: u, v, the ramp
    // position and depth in the lanes of one vector, stepped by one addition; the texel index and
    // the ramp entry come out of it. Answers the pixel after the run.
    [[gnu::always_inline]] static int32_t run(const State& s, int32_t* depth, uint32_t z, int32_t n, uint32_t* out,
                                              int32_t i, __m128i guv) {
        return run(s, depth, z, n, out, i, guv, kRamp ? lane2(guv) : 0);
    }
    // The same with the ramp position of pixel i (lane 2 of guv) given as well.
    [[gnu::always_inline]] static int32_t run(const State& s, int32_t* depth, uint32_t z, int32_t n, uint32_t* out,
                                              int32_t i, __m128i guv, int32_t ramp_position) {
        if constexpr (kRamp) {
            // The ramp position steps evenly, so when its first and last pixel of the span lie
            // within the ramp (0 to 256 in 16.16, with no wrap between them), every pixel's does
            // and the clamp has nothing to do: the loop then leaves it out. The ramp's span is a
            // power of two, so both lie below it when their bits together do.
            constexpr uint64_t kRampSpan = uint64_t(kRampEntries) << 16;
            static_assert((kRampSpan & (kRampSpan - 1)) == 0);
            const int64_t first = ramp_position;
            const int64_t last = first + int64_t(n - 1 - i) * s.dg;
            if ((uint64_t(first) | uint64_t(last)) < kRampSpan)
                return run_pixels<false>(s, depth, z, n, out, i, guv);
            return run_pixels<true>(s, depth, z, n, out, i, guv);
        } else {
            return run_pixels<false>(s, depth, z, n, out, i, guv);
        }
    }

    // run() with the ramp entry clamped to 0..255 or not (`kClamp`).
    template <bool kClamp>
    [[gnu::always_inline]] static int32_t run_pixels(const State& s, int32_t* depth, uint32_t z, int32_t n,
                                                     uint32_t* out, int32_t i, __m128i guv) {
        const uint32_t dz = s.dz;
        const uint32_t* const texels = s.texels;
        const uint64_t* const pairs = s.pairs;
        const __m128i layer_colour = s.layer_colour, base_colour = s.base_colour, blend = s.blend;
        const __m128i word_mask = s.word_mask, word_factor = s.word_factor;
        // Where the clamp is wanted, the ramp position also steps in an integer register of its
        // own, whose arithmetic shift gives the signed integer part.
        uint32_t g = kRamp && kClamp ? uint32_t(lane2(guv)) : 0;
        const uint32_t dg = uint32_t(s.dg);
        // The pixels are counted from i - n up to 0, from the span's end: the step of the count
        // then also tells the span's end, with no compare (measured: a few percent of the
        // instructions of grids of 11-24 px cells, and about as much of their time).
        int32_t* const depth_end = depth + n;
        uint32_t* const out_end = out + n;
        intptr_t k = intptr_t(i) - intptr_t(n);
        while (true) {
            if constexpr (kMode == DepthSpan::Mode::TestUpdate) depth_end[k] = int32_t(z);
            // The integer parts of u and v are the high words of their lanes, brought to words 0
            // and 1 by one shuffle. The texel index is point()'s: the column u & u_mask and the
            // row offset (v & (h - 1)) << log2(w), added (they share no bit).
            const __m128i words = _mm_shufflelo_epi16(guv, _MM_SHUFFLE(3, 3, 3, 1));
            const uint32_t texel =
                texels[uint32_t(_mm_cvtsi128_si32(_mm_madd_epi16(_mm_and_si128(words, word_mask), word_factor)))];
            uint32_t colour;
            if constexpr (kRamp) {
                // The ramp entry is the position's integer part, clamped to 0..255 where it can
                // leave the ramp. Where it cannot, the part is the high word of the position's
                // lane (word 5), read straight out of the vector by one instruction.
                uint32_t entry_index;
                if constexpr (kClamp) {
                    const int32_t e = int32_t(g) >> 16;
                    entry_index = e < 0 ? 0u : e > kRampEntries - 1 ? uint32_t(kRampEntries - 1) : uint32_t(e);
                } else {
                    entry_index = uint32_t(_mm_extract_epi16(guv, 5));
                }
                const uint64_t* const entry = pairs + entry_index;
                colour = mul_add1_wide(texel, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry)),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry + kRampEntries)));
            } else {
                colour = mul_add1_wide(texel, layer_colour, base_colour);
            }
            out_end[k] = kTransparent ? mul_add1_wide(out_end[k], blend, widen(colour)) : colour;
            if (++k == 0) break;
            guv = _mm_add_epi32(guv, s.guv_step);
            if constexpr (kClamp) g += dg;
            z += dz;
            if (!visible(depth_end[k], z)) break;
        }
        return n + int32_t(k);
    }

    // The runs of the span from pixel i on, where a hidden pixel lies, with z and pos those of
    // pixel i: each run starts from its own position along the line. Answers their visible pixel
    // count.
    [[gnu::noinline]] static int32_t later_runs(const State& s, const Rows& r, int32_t j, int32_t* depth, uint32_t z,
                                                int32_t n, uint32_t* out, float pos, int32_t i) {
        int32_t shown = 0;
        while (true) {
            const int32_t hidden = i;
            while (i < n && !visible(depth[i], z)) {
                z += s.dz;
                ++i;
            }
            if (i >= n) break;
            pos += float(i - hidden);
            const int32_t begin = i;
            const __m128 values = _mm_add_ps(r.start[j], _mm_mul_ps(s.f, _mm_set1_ps(pos)));
            i = run(s, depth, z, n, out, i, _mm_cvttps_epi32(values));
            shown += i - begin;
            z += uint32_t(i - begin) * s.dz;
            // The position moves on only for a run that another one follows.
            if (i >= n) break;
            pos += float(i - begin);
        }
        return shown;
    }

    const CTvx_ShaderTexture32* texture_;
    TexelAddress tex_;
    // Where the stages read a vertex's cosine and texel coordinates, and the vertices' spacing (words).
    int32_t ramp_word_, uv_word_, stride_;
    // The texel coordinates' scales, u and v twice.
    __m128 uv_scale_;
    const uint64_t* pairs_ = nullptr;
    // The colours and the blend constant widened as mul_add1_wide takes them (0 where unused).
    __m128i layer_colour_ = _mm_setzero_si128(), base_colour_ = _mm_setzero_si128(), blend_;
    __m128i word_mask_, word_factor_;
    // The planes and the change along a level line, lanes turned to u, v, ramp position, depth.
    __m128 gx_{}, gy_{}, g0_{}, step_{};
    __m128i steps_{};
    uint32_t dz_ = 0;
};

}  // namespace tvx::render

#endif
