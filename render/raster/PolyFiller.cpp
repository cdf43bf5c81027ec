// The polygon filler: the one-triangle set-up, the reference row walk and span records, and the
// choice of form for each triangle (the batched forms live in BatchSetUp, RowBatches and ShortRows).
#include "render/raster/PolyFiller.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <type_traits>

#include "render/Config.h"
#include "render/TriangleRules.h"
#include "render/Truncate.h"
#include "render/raster/BatchSetUp.h"
#include "render/raster/RowBatches.h"
#include "render/raster/ShortRows.h"
#include "render/shaders/FusedShortSpans.h"

using tvx::render::kBatchPixels;
using tvx::render::kMinSubdivision;
using tvx::render::kSpanEnd;
using tvx::render::kSpanFlushWords;
using tvx::render::kSpanHeaderWords;
namespace rules = tvx::render::rules;
#if defined(__SSE2__)
using tvx::render::FourLines;
using tvx::render::FourRows;
using tvx::render::RowBatch;
using tvx::render::ShortRows;
#endif
#if defined(__x86_64__) && defined(__GNUC__)
using tvx::render::EightInput;
using tvx::render::EightSetUps;
#endif

const int8_t gTab[16] = {0, 0, 0, 2, 1, 0, 1, 2, 2, 1, 0, 1, 2, 0, 0, 0};
const int8_t gMTab[16] = {0, 0, 1, 1, 2, 1, 0, 0, 0, 1, 2, 0, 1, 0, 0, 0};

namespace {

// Truncation toward zero for row and column arithmetic, saturating far outside any buffer so that
// geometry that reaches the filler unclipped clamps instead of wrapping (NaN counts as far left).
inline int64_t trunc_sat(float v) {
    constexpr float kLimit = 1.0e15f;
    if (v > -kLimit && v < kLimit) return int64_t(v);
    return v > 0.0f ? int64_t(kLimit) : -int64_t(kLimit);
}

inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// The largest record a span of `width` pixels can need: header and terminator, four words per
// visible run (at most every second pixel starts one) and a pair per 16 pixels of subdivision.
inline int32_t max_record_words(int32_t width) {
    return kSpanHeaderWords + 1 + 4 * ((width + 1) / 2) + 2 * ((width + kMinSubdivision - 1) / kMinSubdivision) + 2;
}

// Change-mask bits 0..i, and bits i..31.
constexpr std::array<uint32_t, 32> kMaskBitsUpTo = [] {
    std::array<uint32_t, 32> t{};
    for (uint32_t i = 0; i < 32; ++i) t[i] = uint32_t((uint64_t(2) << i) - 1);
    return t;
}();
constexpr std::array<uint32_t, 32> kMaskBitsFrom = [] {
    std::array<uint32_t, 32> t{};
    for (uint32_t i = 0; i < 32; ++i) t[i] = ~uint32_t((uint64_t(1) << i) - 1);
    return t;
}();

}  // namespace

CTvx_PolyFiller::CTvx_PolyFiller() {
    manager_.SetPolyFiller(this);
    for (int i = 0; i < 16; ++i) order_[i] = gTab[i];
    for (int k = 0; k < 8; ++k) {
        order_lanes_[0][k] = order_[2 * k];
        order_lanes_[1][k] = order_[2 * k + 1];
        order_lanes_[2][k] = gMTab[2 * k];
        order_lanes_[3][k] = gMTab[2 * k + 1];
    }
}

CTvx_PolyFiller::~CTvx_PolyFiller() = default;

void CTvx_PolyFiller::SetTransparent(bool on) {
    transparent_ = on;
    depth_mode_ = ignore_depth_ ? kIgnore : transparent_ ? kTest : kTestUpdate;
}

void CTvx_PolyFiller::SetIgnoreZ(bool on) {
    ignore_depth_ = on;
    depth_mode_ = ignore_depth_ ? kIgnore : transparent_ ? kTest : kTestUpdate;
}

void CTvx_PolyFiller::Init() {
    manager_.Init();
    fused_ = manager_.GetFused();
    using Mode = tvx::render::DepthSpan::Mode;
    const Mode mode = depth_mode_ == kTestUpdate ? Mode::TestUpdate : depth_mode_ == kTest ? Mode::Test : Mode::Ignore;
    tested_span_ = fused_ != nullptr ? fused_->TestedSpanFor(mode) : nullptr;
    bump_ = manager_.GetBump();
    line_spans_ = fused_ != nullptr || bump_ != nullptr;
    line_span_ = nullptr;
    bump_line_span_ = nullptr;
    small_walk_ = nullptr;
    small_run_ = nullptr;
    small_walk_perspective_ = nullptr;
#if defined(__SSE2__)
    if (tested_span_ != nullptr &&
        tvx::render::small_spans_fit(static_cast<const CTvx_ShaderTexture32*>(fused_->GetTexture())->address())) {
        const bool ramp = fused_->IsRamp(), transparent = fused_->IsTransparent();
        auto pick = [&]<Mode kMode>() {
            auto with = [&]<bool kRamp, bool kTransparent>() {
                small_walk_ = &CTvx_PolyFiller::walk_small<kRamp, kTransparent, kMode>;
                small_run_ = &CTvx_PolyFiller::render_run<kRamp, kTransparent, kMode>;
                small_walk_perspective_ = &CTvx_PolyFiller::walk_small_perspective<kRamp, kTransparent, kMode>;
            };
            if (ramp) transparent ? with.template operator()<true, true>() : with.template operator()<true, false>();
            else transparent ? with.template operator()<false, true>() : with.template operator()<false, false>();
        };
        if (mode == Mode::TestUpdate) pick.template operator()<Mode::TestUpdate>();
        else if (mode == Mode::Test) pick.template operator()<Mode::Test>();
        else pick.template operator()<Mode::Ignore>();
    }
#endif
    test_ = mTestModeTable[depth_mode_];
    test_mode_ = depth_mode_;
}

void CTvx_PolyFiller::prepare_line_spans() {
    const bool test = depth_mode_ != kIgnore, update = depth_mode_ == kTestUpdate;
    if (fused_ != nullptr) {
        fused_->DescribeWide(line_batch_);
        line_span_ = tvx::render::WideLineSpanFor(line_batch_, test, update);
    } else {
        tvx::render::WideBumpBatch batch;
        bump_->DescribeWide(batch);
        bump_line_span_ = tvx::render::WideBumpLineFor(batch, test, update, bump_lanes_);
    }
}

[[gnu::always_inline]] inline bool CTvx_PolyFiller::ensure_buffers() {
    if (target_ == nullptr || target_->frame == nullptr || target_->depth == nullptr) return false;
    const tvx::render::FillTarget& t = *target_;
    const int32_t w = t.width;
    if (w != buffer_width_) {
        span_buffer_.reserve(int64_t(kSpanFlushWords) + max_record_words(w) + 8);
        ReserveRunList(w);
        for (float& f : width4_) f = float(w);
        buffer_width_ = w;
    }
    width_ = w;
    frame_ = t.frame;
    frame_line_ = t.frame_line;
    depth_buffer_ = t.depth;
    depth_line_ = t.depth_line;
    masks_ = t.masks;
    mask_shift_ = t.mask_shift;
    row_first_ = t.row_first;
    row_end_ = t.row_end;
    scale_[0] = t.x_scale;
    scale_[1] = t.y_scale;
    scale_[2] = t.z_scale;
    shift_[0] = t.x_translation;
    shift_[1] = t.y_translation;
    shift_[2] = -0.0f;
    shades_ = manager_.GetStageCount() > 0;
    return masks_ != nullptr;
}

bool CTvx_PolyFiller::Render(const uint32_t* vertices) { return Render(vertices, entry_size_); }

bool CTvx_PolyFiller::Render(const uint32_t* vertices, int32_t stride) {
    if (vertices == nullptr || stride < 3 || !ensure_buffers()) return false;
    return render_triangle(vertices, stride, [this] { call_small_walk(); }, [this] { call_small_walk_perspective(); });
}

void CTvx_PolyFiller::RenderRun(const uint32_t* const* vertices, int32_t count, int32_t stride) {
    if (count <= 0 || stride < 3 || !ensure_buffers()) return;
    if (small_run_ != nullptr) {
        (this->*small_run_)(vertices, count, stride);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        if (vertices[i] != nullptr) render_triangle(vertices[i], stride, [] {}, [] {});
}

template <class WalkSmall, class WalkPerspective>
[[gnu::always_inline]] inline bool CTvx_PolyFiller::render_triangle(const uint32_t* vertices, int32_t stride,
                                                                    WalkSmall walk_small,
                                                                    WalkPerspective walk_perspective) {
#if defined(__SSE2__)
    // x, y, z of each corner in the lanes of one vector, mapped to the screen by the same
    // products and sums as one at a time; a corner at infinity or NaN makes its x - x NaN.
    const __m128 scale = _mm_load_ps(scale_), offset = _mm_load_ps(shift_);
    __m128 infinite = _mm_setzero_ps();
    __m128 c[3];
#pragma GCC unroll 3
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t* v = vertices + i * stride;
        const __m128 xyz = _mm_castsi128_ps(_mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)),
                                                               _mm_cvtsi32_si128(int32_t(v[2]))));
        c[i] = rules::screen(xyz, scale, offset);
        _mm_store_ps(corner_[i], c[i]);
        infinite = _mm_add_ps(infinite, _mm_sub_ps(c[i], c[i]));
    }
    // A corner at infinity or NaN has no place on the screen.
    if (_mm_movemask_ps(_mm_cmpunord_ps(infinite, infinite)) != 0) return false;
    // The order index below from one compare of (Y0, Y1, Y2) with (Y2, Y0, Y1), as the corners
    // come out of the registers (lane 3 compares Y2 with itself, which never holds).
    const __m128 y = _mm_shuffle_ps(_mm_unpacklo_ps(c[0], c[1]), c[2], _MM_SHUFFLE(1, 1, 3, 2));
    const int k = 2 * _mm_movemask_ps(_mm_cmplt_ps(y, _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 1, 0, 2))));
#else
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t* v = vertices + i * stride;
        corner_[i][0] = rules::screen(tvx::render::vertex_float(v, 0), scale_[0], shift_[0]);
        corner_[i][1] = rules::screen(tvx::render::vertex_float(v, 1), scale_[1], shift_[1]);
        corner_[i][2] = rules::screen(tvx::render::vertex_float(v, 2), scale_[2], shift_[2]);
        // A corner at infinity or NaN has no place on the screen.
        if (!std::isfinite(X(i)) || !std::isfinite(Y(i)) || !std::isfinite(Z(i))) return false;
    }
    const int k = 2 * (Y(0) < Y(2)) + 4 * (Y(1) < Y(0)) + 8 * (Y(2) < Y(1));
#endif
    // Float comparisons order the coordinates as their bit patterns do for the non-negative values
    // of clipped geometry, and stay right for negative ones.
    top_ = order_[k];
    bottom_ = order_[k + 1];
    middle_ = gMTab[k];
    parity_ = gMTab[k + 1];
    bottom_y_ = Y(bottom_);
    const int64_t first = trunc_sat(rules::first_row_at(Y(top_)));
    if (rules::centre_of(float(first)) > bottom_y_) return false;
    first_row_ = int32_t(clamp64(first, -(int64_t(1) << 30), int64_t(1) << 30));

    // The leftmost and rightmost x (equal values are alike, and every x is finite here).
    const float x_min = std::min(std::min(X(0), X(1)), X(2));
    const float x_max = std::max(std::max(X(0), X(1)), X(2));
#if defined(__SSE2__)
    // Columns trunc(x + 0.5) within 0..width; clamping first to 0..2^30 (exact in a float) gives
    // the same column for every finite x, with no branch.
    const __m128i columns = _mm_cvttps_epi32(_mm_min_ps(
        _mm_max_ps(_mm_setr_ps(x_min + 0.5f, x_max + 0.5f, 0.0f, 0.0f), _mm_setzero_ps()), _mm_set1_ps(0x1p30f)));
    const int64_t left = std::min(_mm_cvtsi128_si32(columns), width_);
    const int64_t right = std::min(_mm_cvtsi128_si32(_mm_shuffle_epi32(columns, _MM_SHUFFLE(1, 1, 1, 1))), width_);
#else
    const int64_t left = clamp64(trunc_sat(x_min + 0.5f), 0, width_);
    const int64_t right = clamp64(trunc_sat(x_max + 0.5f), 0, width_);
#endif
    if (right - left <= 0) return false;
    const int32_t shift = mask_shift_;
    int64_t lo = left >> shift, hi = (right - 1) >> shift;
    if (hi > 31) hi = 31;
    if (lo > 31) lo = 31;
    chunk_mask_ = kMaskBitsUpTo[hi] & kMaskBitsFrom[lo];

#if defined(__SSE2__)
    // The corners' differences as (dx1, dx2, dy1, dy2), and A from the products dx1 dy2 and dx2 dy1
    // in the lanes of one multiplication.
    const __m128 d = _mm_unpacklo_ps(_mm_sub_ps(c[1], c[0]), _mm_sub_ps(c[2], c[0]));
    const __m128 products = _mm_mul_ps(d, _mm_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 2, 3)));
    const float a = _mm_cvtss_f32(_mm_sub_ss(products, _mm_shuffle_ps(products, products, _MM_SHUFFLE(1, 1, 1, 1))));
    // A zero area has no inside; a negative one is the other winding, whose spans are all empty.
    if (!(a > 0.0f)) return false;
    // The four quotients dy1, dy2, dx1, dx2 over A in one vector division, each rounded as its
    // own division is.
    alignas(16) float q[4];
    _mm_store_ps(q, _mm_div_ps(_mm_shuffle_ps(d, d, _MM_SHUFFLE(1, 0, 3, 2)), _mm_set1_ps(a)));
    gradient_ = CTvx_TriGradientCalc{q[0], q[1], q[2], q[3], X(0), Y(0)};
#else
    const float dx1 = X(1) - X(0), dy1 = Y(1) - Y(0);
    const float dx2 = X(2) - X(0), dy2 = Y(2) - Y(0);
    const float a = rules::doubled_area(dx1, dy1, dx2, dy2);
    // A zero area has no inside; a negative one is the other winding, whose spans are all empty.
    if (!(a > 0.0f)) return false;
    gradient_ = CTvx_TriGradientCalc{dy1 / a, dy2 / a, dx1 / a, dx2 / a, X(0), Y(0)};
#endif
    vertices_ = vertices;

    const float area = std::fabs((x_max + 0.5f) - (x_min + 0.5f)) * (bottom_y_ - Y(top_));
    // A negative zero difference counts as a varying depth, as the bit test always did.
    const bool varies = std::bit_cast<uint32_t>(Z(1) - Z(0)) != 0 || std::bit_cast<uint32_t>(Z(2) - Z(0)) != 0;
    const bool perspective = area > tvx::render::kPerspectiveArea && varies;
    // Every affine triangle takes the one-pass walk where the chain has one, whatever its width:
    // the walk chooses span by span, so a triangle of mostly short spans with a few long ones
    // pays the one-pass cost for the short ones and the vector cost for the long ones.
    if (!perspective && small_walk_ != nullptr) {
        walk_small();
        return true;
    }
    // A perspective one takes it too, for its short spans; it sets the planes and the subdivision.
    if (perspective && small_walk_perspective_ != nullptr) {
        walk_perspective();
        return true;
    }
    const tvx::render::Plane z = tvx::render::plane_of(gradient_, Z(0), Z(1), Z(2));
    dz_dx_ = z.gx;
    dz_dy_ = z.gy;
    z_origin_ = z.g0;
    if (perspective) RenderP();
    else RenderNP();
    return true;
}

[[gnu::always_inline]] inline CTvx_PolyFiller::Edge CTvx_PolyFiller::make_edge(int32_t a, int32_t b,
                                                                              bool perspective) const {
    Edge e;
    e.slope = rules::edge_slope(X(a), Y(a), X(b), Y(b));
    e.intercept = rules::edge_intercept(X(a), Y(a), e.slope);
    if (perspective) {
        const float ratio = rules::depth_ratio(Z(a), Z(b));
        if (rules::ratio_corrects(ratio)) {
            const float k = rules::correction_height(Y(a), Y(b), ratio);
            e.c = rules::correction_c(Y(a), k);
            e.e = rules::correction_e(Z(a), k);
            e.corrected = true;
        }
    }
    return e;
}

void CTvx_PolyFiller::RenderNP() { walk<false>(); }

void CTvx_PolyFiller::RenderP() { walk<true>(); }

void CTvx_PolyFiller::set_subdivision(const Edge& longest) {
    const float r =
        rules::middle_ratio(dz_dx_, dz_dy_, z_origin_, longest.intercept, longest.slope, Y(middle_), Z(middle_));
    const float d = rules::depth_spread(std::sqrt(r));
    int32_t n = d > rules::kFlatSpread ? tvx::render::trunc_i32(1.0f / d) : rules::kFlatSubdivision;
    if (n < kMinSubdivision) n = kMinSubdivision;
    subdivision_ = n;
}

#if defined(__SSE2__)
namespace {

// The chain's one-pass form; the stages read their vertex words entry-size words apart, from
// their own data offsets.
template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
tvx::render::FusedShortSpans<kRamp, kTransparent, kMode> short_spans(const tvx::render::FusedChain& chain,
                                                                     const CTvx_ShaderManager& manager,
                                                                     int32_t entry_size) {
    return tvx::render::FusedShortSpans<kRamp, kTransparent, kMode>(chain, 3 + manager.GetDataOffset(0),
                                                                     3 + manager.GetDataOffset(1), entry_size);
}


}  // namespace

template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
void CTvx_PolyFiller::render_run(const uint32_t* const* vertices, int32_t count, int32_t stride) {
    // The small walk inlined here, its set-up beside the triangle's own: the walk is too large
    // for the compiler to inline unasked. The chain's one-pass form is read once for the run.
    auto shade = short_spans<kRamp, kTransparent, kMode>(*fused_, manager_, entry_size_);
    const auto walk = [this, &shade]() __attribute__((always_inline)) { walk_small<false>(shade); };
    const auto walk_perspective = [this, &shade] { walk_perspective_of(shade); };
#if defined(__x86_64__) && defined(__GNUC__)
    // With AVX2, eight triangles are set up side by side before each is walked in turn.
    if (tvx::render::WideVectors()) {
        run_eight<kRamp, kTransparent, kMode>(vertices, count, stride, shade);
        return;
    }
#endif
    for (int32_t i = 0; i < count; ++i)
        if (vertices[i] != nullptr) render_triangle(vertices[i], stride, walk, walk_perspective);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode, class Small>
__attribute__((target("avx2"))) void CTvx_PolyFiller::run_eight(const uint32_t* const* vertices, int32_t count,
                                                                int32_t stride, Small& shade) {
    const auto walk = [this, &shade]() __attribute__((always_inline)) { walk_small<false>(shade); };
    const auto walk_perspective = [this, &shade] { walk_perspective_of(shade); };
    const EightInput in{scale_,          shift_,         width_,         mask_shift_,    stride,
                        shade.ramp_word(), shade.uv_word(), shade.vertex_stride(), shade.u_scale(), shade.v_scale(),
                        kRamp,           order_lanes_};
    EightSetUps s;
    // Whether the last batch had a perspective triangle: then the next one most likely has too
    // (the triangles of a run are of one mesh and mostly of one size).
    bool perspective = false;
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t n = count - i < 8 ? count - i : 8;
        const uint32_t* p[8];
        uint32_t present = 0;
        const uint32_t* any = nullptr;
        for (int32_t t = 0; t < n; ++t)
            if (vertices[i + t] != nullptr) {
                present |= uint32_t(1) << t;
                any = vertices[i + t];
            }
        if (present == 0) continue;
        for (int32_t t = 0; t < 8; ++t) p[t] = t < n && vertices[i + t] != nullptr ? vertices[i + t] : any;
        if (perspective) tvx::render::set_up_eight<true>(in, p, present, s);
        else tvx::render::set_up_eight<false>(in, p, present, s);
        perspective = s.perspective != 0;
        for (uint32_t rest = s.walked | s.single; rest != 0; rest &= rest - 1) {
            const int32_t t = std::countr_zero(rest);
            if ((s.single >> t & 1) != 0) {
                render_triangle(p[t], stride, walk, walk_perspective);
                continue;
            }
            if ((s.perspective >> t & 1) != 0) walk_set_up_perspective(s, t, p[t], shade);
            else walk_set_up<false>(s, t, p[t], shade);
        }
    }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
template <bool kPerspective, class Set, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk_set_up(const Set& s, int32_t t, const uint32_t* vertices,
                                                                Small& shade) {
    chunk_mask_ = s.chunk_mask[t];
    gradient_ = CTvx_TriGradientCalc{s.gradient[0][t], s.gradient[1][t], s.gradient[2][t],
                                     s.gradient[3][t], s.gradient[4][t], s.gradient[5][t]};
    vertices_ = vertices;
    dz_dx_ = s.gx[t][3];
    dz_dy_ = s.gy[t][3];
    z_origin_ = s.g0[t][3];
    shade.set_turned_planes(_mm_load_ps(s.gx[t]), _mm_load_ps(s.gy[t]), _mm_load_ps(s.g0[t]), _mm_load_ps(s.step[t]),
                            _mm_castps_si128(_mm_load_ps(s.steps[t])), uint32_t(s.dz[t]));
    // walk() from its edges and rows on.
    stages_ready_ = !shades_;
    write_ = 0;
    records_ = 0;
    const int32_t corrected = s.corrected[t];
    const auto edge = [corrected](const float* e, int32_t bit) {
        return Edge{e[0], e[1], e[2], e[3], kPerspective && (corrected & bit) != 0};
    };
    const Edge longest = edge(s.longest[t], 1);
    if constexpr (kPerspective) subdivision_ = s.subdivision[t];
    const bool parity = (s.parity >> t & 1) != 0;
    const int32_t* rows = s.rows[t];
    if (rows[1] > 0) {
        const Edge other = edge(s.upper[t], 2);
        walk_rows<kPerspective>(rows[0], int64_t(rows[0]) + rows[1], parity ? longest : other, parity ? other : longest,
                                &shade);
    }
    if (rows[3] > 0) {
        const Edge other = edge(s.lower[t], 4);
        walk_rows<kPerspective>(rows[2], int64_t(rows[2]) + rows[3], parity ? longest : other, parity ? other : longest,
                                &shade);
    }
    if (records_ > 0) CreateSpans(records_);
    write_ = 0;
    records_ = 0;
    if (line_pixels_ > 0) count_line_pixels();
}

template <class Set, class Small>
void CTvx_PolyFiller::walk_set_up_perspective(const Set& s, int32_t t, const uint32_t* vertices, Small& shade) {
    walk_set_up<true>(s, t, vertices, shade);
}
#endif

template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
void CTvx_PolyFiller::walk_small() {
    auto shade = short_spans<kRamp, kTransparent, kMode>(*fused_, manager_, entry_size_);
    walk_small<false>(shade);
}

template <bool kRamp, bool kTransparent, tvx::render::DepthSpan::Mode kMode>
void CTvx_PolyFiller::walk_small_perspective() {
    auto shade = short_spans<kRamp, kTransparent, kMode>(*fused_, manager_, entry_size_);
    walk_perspective_of(shade);
}

template <class Small>
void CTvx_PolyFiller::walk_perspective_of(Small& shade) {
    walk_small<true>(shade);
}

template <bool kPerspective, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk_small(Small& shade) {
    using tvx::render::Planes4;
    __m128 c[3];
    shade.corners(_mm_setr_ps(Z(0), Z(1), Z(2), 0.0f), vertices_, c);
    const Planes4 p = tvx::render::planes4_of(gradient_, c[0], c[1], c[2]);
    dz_dx_ = _mm_cvtss_f32(p.gx);
    dz_dy_ = _mm_cvtss_f32(p.gy);
    z_origin_ = _mm_cvtss_f32(p.g0);
    shade.set_planes(p, dz_dx_);
    walk<kPerspective>(&shade);
}
#else
template <bool, bool, tvx::render::DepthSpan::Mode>
void CTvx_PolyFiller::render_run(const uint32_t* const*, int32_t, int32_t) {}
template <bool, bool, tvx::render::DepthSpan::Mode>
void CTvx_PolyFiller::walk_small() {}
template <bool, bool, tvx::render::DepthSpan::Mode>
void CTvx_PolyFiller::walk_small_perspective() {}
#endif

template <bool kPerspective, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk(const Small* small) {
    // The small walk's own loop shades its short spans; the stages take their gradients only when
    // a span goes the general way.
    stages_ready_ = !shades_;
    if constexpr (std::is_same_v<Small, NoSmall>) init_stages();
    write_ = 0;
    records_ = 0;
    const Edge longest = make_edge(top_, bottom_, kPerspective);
    // The small walk's depth plane is plane_of's to the bit, so its subdivision is the general
    // path's.
    if constexpr (kPerspective) set_subdivision(longest);
    int64_t row = first_row_;
    float centre = rules::centre_of(float(row));
    // The upper half, between the longest edge and the top one, then the lower half; the
    // longest edge lies on the left when the parity says so. One walk serves both halves.
#pragma GCC unroll 1
    for (int32_t half = 0; half < 2; ++half) {
        const float end = half == 0 ? Y(middle_) : bottom_y_;
        if (!(centre <= end)) continue;
        const int64_t n = trunc_sat(rules::rows_to(end, centre));
        const Edge other =
            half == 0 ? make_edge(top_, middle_, kPerspective) : make_edge(middle_, bottom_, kPerspective);
        walk_rows<kPerspective>(row, row + n, parity_ != 0 ? longest : other, parity_ != 0 ? other : longest, small);
        row += n;
        centre = rules::centre_of(float(row));
    }
    if (records_ > 0) CreateSpans(records_);
    write_ = 0;
    records_ = 0;
    // The bump chain's span loop drew with the colour pairs chosen for the triangle; its pixels
    // count towards a table from here on, as a batch's do once it is drawn.
    if (line_pixels_ > 0) count_line_pixels();
}

template <bool kPerspective, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk_rows(int64_t first, int64_t end, const Edge& left,
                                                              const Edge& right, const Small* small) {
    // Rows outside the frame (or outside the destination's half) are never touched; the row
    // centre of a row is its index + 0.5 exactly, as stepping by one from the first row gives.
    const int64_t lo = first > row_first_ ? first : row_first_;
    const int64_t hi = end < row_end_ ? end : row_end_;
    if constexpr (std::is_same_v<Small, NoSmall>) {
        (void)small;
#if defined(__SSE2__)
        if (!reference_) {
            if constexpr (kPerspective) {
                if (bump_line_span_ != nullptr) {
                    walk_rows_wide<true, true>(lo, hi, left, right);
                    return;
                }
            }
            walk_rows_wide<kPerspective, false>(lo, hi, left, right);
            return;
        }
#endif
        for (int64_t row = lo; row < hi; ++row) span<kPerspective>(row, float(row) + 0.5f, left, right);
    } else {
        walk_rows_small<kPerspective>(lo, hi, left, right, *small);
    }
}

#if defined(__SSE2__)

template <bool kPerspective, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk_rows_small(int64_t lo, int64_t hi, const Edge& left,
                                                                    const Edge& right, const Small& shade) {
#if defined(__x86_64__) && defined(__GNUC__)
    // Eight rows a step pay off for perspective rows, whose lines take four divisions, and, since
    // the last four rows or fewer take a four-row step, for level ones from five rows on
    // (measured: grids of 10-12 px cells 1% faster than with eight rows a step from 13 rows on);
    // four rows or fewer are one four-row step either way, here without a call. The choice is
    // made once for the rows, out of the loops: a call inside them made the four-row loop keep
    // its constants in memory (2% more instructions in frames of small triangles).
    if (tvx::render::WideVectors() && (kPerspective || hi - lo > 4)) {
        walk_row_batches_eight<kPerspective>(lo, hi, left, right, shade);
        return;
    }
#endif
    walk_row_batches<kPerspective, false>(lo, hi, left, right, shade);
}

template <bool kPerspective, class Small>
void CTvx_PolyFiller::walk_row_batches_eight(int64_t lo, int64_t hi, const Edge& left, const Edge& right,
                                             const Small& shade) {
    walk_row_batches<kPerspective, true>(lo, hi, left, right, shade);
}

template <bool kPerspective, bool kEight, class Small>
[[gnu::always_inline]] inline void CTvx_PolyFiller::walk_row_batches(int64_t lo, int64_t hi, const Edge& left,
                                                                     const Edge& right, const Small& shade) {
    // Four rows a lane each (eight with AVX2): the span bounds, first depths and line values come
    // from the row arithmetic of span(), lane by lane; the rows' pixels then go one row at a time.
    const FourRows four(left.slope, left.intercept, right.slope, right.intercept, _mm_load_ps(width4_), dz_dx_,
                        dz_dy_, z_origin_);
    // The buffers in locals: the pixel stores could otherwise alias them.
    int32_t* const depth_buffer = depth_buffer_;
    uint32_t* const frame = frame_;
    uint32_t* const masks = masks_;
    const int64_t depth_line = depth_line_, frame_line = frame_line_;
    const uint32_t chunk_mask = chunk_mask_;
    // The span starts of up to kRows rows, worked out four rows at a time before their pixels
    // are drawn: the blocks' chains of dependent vector steps run side by side, and the row loop
    // reads each row's values at fixed places.
    constexpr int32_t kRows = Small::kRows;
    RowBatch<Small> b;
    // A perspective span that its subdivision would divide goes the general way too.
    const int32_t one_pass = tvx::render::WideVectors() && !tvx::render::WideRegisters() ? tvx::render::kOnePassRunAvx2
                                                                                          : tvx::render::kOnePassRun;
    const int32_t long_run = kPerspective && subdivision_ + 1 < one_pass ? subdivision_ + 1 : one_pass;
    int64_t shaded = 0;
    // The line values' planes, each value's in every lane, read once for the rows.
    [[maybe_unused]] const auto line_planes = kPerspective ? shade.line_planes() : typename Small::LinePlanes{};
    for (int64_t r0 = lo; r0 < hi; r0 += kRows) {
        const int32_t n = hi - r0 < kRows ? int32_t(hi - r0) : kRows;
        __m128i rows = FourRows::rows(r0);
#if defined(__x86_64__) && defined(__GNUC__)
        if constexpr (kEight)
            tvx::render::eight_rows<kPerspective>(b, shade, line_planes, four, left, right, dz_dx_, dz_dy_, z_origin_, r0, n);
        else
#endif
        for (int32_t k = 0; k < n; k += 4, rows = FourRows::next(rows))
            tvx::render::four_rows<kPerspective>(b, shade, line_planes, four, left, right, dz_dx_, dz_dy_, z_origin_, rows, k);
        int32_t* depth_row = depth_buffer + r0 * depth_line;
        uint32_t* frame_row = frame + r0 * frame_line;
        // Where rows lie a page or more apart (wide frames, whose buffers also outgrow the
        // caches), the hardware's own prefetching stops: every row's span is asked for before
        // the first is drawn, so that the batch's lines arrive side by side instead of one miss
        // per span. In narrower frames the requests cost more than they save.
        for (int32_t j = 0; j < (depth_line >= tvx::render::kPrefetchLineWords ? n : 0); ++j) {
            if (b.counts[j] <= 0) continue;
            const int64_t first = b.starts[j], last = first + b.counts[j] - 1;
            _mm_prefetch(reinterpret_cast<const char*>(depth_row + j * depth_line + first), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(depth_row + j * depth_line + last), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(frame_row + j * frame_line + first), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(frame_row + j * frame_line + last), _MM_HINT_T0);
        }
        if constexpr (kPerspective) {
            const ShortRows drawn = tvx::render::draw_short_rows<true, Small>(shade, b, n, long_run, depth_row, depth_line,
                                                                  frame_row, frame_line, masks + r0, chunk_mask);
            shaded += drawn.shaded;
            // The long spans after the short rows, whose pixels are none of theirs.
            const uint32_t dz = uint32_t(tvx::render::trunc_i32(dz_dx_));
            for (uint32_t rest = drawn.long_rows; rest != 0; rest &= rest - 1) {
                const int32_t j = std::countr_zero(rest);
                const int32_t count = b.counts[j];
                const int64_t row = r0 + j;
                init_stages();
                // A span whose record would hold one pair per visible run, short enough for the
                // one-call loop: tested and shaded there, from the line worked out above.
                if (line_span_ != nullptr && count <= subdivision_ && count <= tvx::render::kLineSpanPixels) {
                    shaded += line_span_at<false>(row, b.starts[j], count, uint32_t(b.depths[j]), dz, b.line_x[j],
                                           b.line_y[j], b.line_slope[j], b.line_scale[j], b.positions[j]);
                    continue;
                }
                span_at<kPerspective>(row, float(row) + 0.5f, b.lefts[j], b.rights[j], b.starts[j], count,
                                      b.depth_floats[j], left, right, [&b, j] {
                                          return RecordLine{b.line_x[j], b.line_y[j], b.line_slope[j],
                                                            b.line_scale[j]};
                                      });
            }
        } else {
            const ShortRows drawn = tvx::render::draw_short_rows<false, Small>(shade, b, n, long_run, depth_row, depth_line,
                                                                   frame_row, frame_line, masks + r0, chunk_mask);
            shaded += drawn.shaded;
            // A long span: the vector depth test first, then the chain's vector loops. Its pixels
            // are none of the short rows', so drawing it after them changes none.
            for (uint32_t rest = drawn.long_rows; rest != 0; rest &= rest - 1) {
                const int32_t j = std::countr_zero(rest);
                init_stages();
                span_at<kPerspective>(r0 + j, float(r0 + j) + 0.5f, b.lefts[j], 0.0f, b.starts[j], b.counts[j],
                                      b.depth_floats[j], left, right, NoLine{});
            }
        }
    }
    shaded_pixels_ += shaded;
}
#endif

template <bool kPerspective>
void CTvx_PolyFiller::span(int64_t row, float centre, const Edge& left, const Edge& right) {
    const float xl = left.x_at(centre);
    const float xr = right.x_at(centre);
    const float width = float(width_);
    const int32_t start = int32_t(rules::column_limit(xl, width));
    const int32_t end = int32_t(rules::column_limit(xr, width));
    const int32_t count = end - start;
    if (count <= 0) return;
    span_at<kPerspective>(row, centre, xl, xr, start, count,
                          rules::first_depth(dz_dx_, dz_dy_, z_origin_, float(start), centre), left, right, NoLine{});
}

#if defined(__SSE2__)
template <bool kPerspective, bool kBump>
void CTvx_PolyFiller::walk_rows_wide(int64_t lo, int64_t hi, const Edge& left, const Edge& right) {
    // span()'s row arithmetic for four rows at a time, lane by lane.
    const FourRows four(left.slope, left.intercept, right.slope, right.intercept, _mm_load_ps(width4_), dz_dx_,
                        dz_dy_, z_origin_);
    // Perspective spans that the chain's one-call loop takes: their lines are worked out four rows
    // at a time as well.
    const bool lines = kPerspective && (kBump || line_span_ != nullptr);
    const uint32_t dz = uint32_t(tvx::render::trunc_i32(dz_dx_));
    __m128i rows = FourRows::rows(lo);
    for (int64_t r0 = lo; r0 < hi; r0 += 4, rows = FourRows::next(rows)) {
        const FourRows::Lanes r = four.at(rows);
        alignas(16) int32_t starts[4], ends[4];
        alignas(16) float centres[4], lefts[4], rights[4], depths[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(starts), r.start);
        _mm_store_si128(reinterpret_cast<__m128i*>(ends), r.end);
        _mm_store_ps(centres, r.centre);
        _mm_store_ps(lefts, r.xl);
        _mm_store_ps(rights, r.xr);
        _mm_store_ps(depths, r.depth_start);
        alignas(16) int32_t first_depths[4];
        alignas(16) float positions[4], line_x[4], line_y[4], line_slope[4], line_scale[4];
        // The four rows' lines: the one-call loop's, and the records' (the same values). A record
        // takes them only when its span shows a pixel, so without the one-call loop they are
        // worked out then, once for the four rows: spans hidden throughout, as in a scene drawn
        // front to back, need none.
        bool lines_ready = false;
        const auto make_lines = [&]() __attribute__((always_inline)) {
            FourRows::Lanes at;
            at.centre = _mm_load_ps(centres);
            at.xl = _mm_load_ps(lefts);
            at.xr = _mm_load_ps(rights);
            const FourLines line = tvx::render::four_lines(at, left, right, dz_dx_, dz_dy_, z_origin_);
            _mm_store_ps(line_x, line.x);
            _mm_store_ps(line_y, line.y);
            _mm_store_ps(line_slope, line.slope);
            _mm_store_ps(line_scale, line.scale);
            lines_ready = true;
        };
        if (lines) {
            make_lines();
            _mm_store_si128(reinterpret_cast<__m128i*>(first_depths), _mm_cvttps_epi32(r.depth_start));
            _mm_store_ps(positions, rules::first_position(r.start_f, r.xl));
        }
        const int32_t lanes = hi - r0 < 4 ? int32_t(hi - r0) : 4;
        for (int32_t j = 0; j < lanes; ++j) {
            const int32_t count = ends[j] - starts[j];
            if (count <= 0) continue;
            const int64_t row = r0 + j;
            if (lines && count <= subdivision_ && count <= tvx::render::kLineSpanPixels) {
                shaded_pixels_ += line_span_at<kBump>(row, starts[j], count, uint32_t(first_depths[j]), dz, line_x[j],
                                               line_y[j], line_slope[j], line_scale[j], positions[j]);
                continue;
            }
            span_at<kPerspective>(row, centres[j], lefts[j], rights[j], starts[j], count, depths[j], left, right,
                                  [&]() __attribute__((always_inline)) -> RecordLine {
                                      if (!lines_ready) make_lines();
                                      return RecordLine{line_x[j], line_y[j], line_slope[j], line_scale[j]};
                                  });
        }
    }
}
#endif

template <bool kPerspective, class LineOf>
[[gnu::always_inline]] inline void CTvx_PolyFiller::span_at(int64_t row, float centre, float xl, float xr,
                                                            int64_t start, int32_t count, float depth_start,
                                                            const Edge& left, const Edge& right, LineOf line_of) {
    constexpr int32_t kAhead = tvx::render::kPrefetchRows;
    if (row + kAhead < row_end_ && count >= tvx::render::kShortRun) prefetch_row(row + kAhead, start, count);
    int32_t* const depth = depth_buffer_ + row * depth_line_ + start;
    if constexpr (!kPerspective) {
        if (tested_span_ != nullptr && count < tvx::render::kShortRun) {
            const int32_t visible = tested_span_(*fused_, {depth, depth_start, dz_dx_, count},
                                                 frame_ + row * frame_line_ + start, int32_t(start), xl, centre);
            if (visible > 0) masks_[row] |= chunk_mask_;
            shaded_pixels_ += visible;
            return;
        }
    }
    const int32_t visible = run_test_counted(depth, count, depth_start, dz_dx_);
    if (visible == 0) return;
    masks_[row] |= chunk_mask_;
    if (!shades_) return;
    if constexpr (!kPerspective) {
        if (fused_ != nullptr && fused_->ShadesSpan(count)) {
            shaded_pixels_ += fused_->ShadeAffineSpan(frame_ + row * frame_line_ + start, int32_t(start), xl, centre,
                                                      run_list_.data(), run_count_);
            return;
        }
    }
    begin_record(int32_t(start), row);
    if constexpr (kPerspective && std::is_same_v<LineOf, NoLine>) {
        end_record(write_perspective(int32_t(start), count, xl, xr, centre, left, right), visible);
    } else if constexpr (kPerspective) {
        end_record(write_perspective_from(int32_t(start), count, xl, xr, centre, line_of(), right), visible);
    } else {
        (void)line_of;
        end_record(write_affine(int32_t(start), xl, centre), visible);
    }
}

template <bool kBump>
[[gnu::always_inline]] inline int32_t CTvx_PolyFiller::line_span_at(int64_t row, int32_t start, int32_t count,
                                                                     uint32_t z, uint32_t dz, float x, float y,
                                                                     float slope, float scale, float pos) {
    if (row + tvx::render::kPrefetchRows < row_end_ && count >= tvx::render::kShortRun)
        prefetch_row(row + tvx::render::kPrefetchRows, start, count);
    const tvx::render::WideLineSpan span{depth_buffer_ + row * depth_line_ + start, frame_ + row * frame_line_ + start,
                                         z, dz, count, x, y, slope, scale, pos};
    int32_t visible;
    if constexpr (kBump) {
        visible = bump_line_span_(bump_lanes_, span);
        line_pixels_ += visible;
    } else {
        visible = line_span_(line_batch_, span);
    }
    if (visible > 0) masks_[row] |= chunk_mask_;
    return visible;
}

[[gnu::always_inline]] inline void CTvx_PolyFiller::prefetch_row(int64_t row, int64_t start, int32_t count) const {
#if defined(__SSE__)
    // Rows lie a page or more apart, where the hardware's own prefetching stops, and a span covers
    // only a few cache lines of its row: without a hint every span starts with a cache miss in
    // the depth buffer and another in the frame. The rows a few below this one in a triangle
    // mostly cover the same columns.
    const int32_t lines = count / 16 + 1 < tvx::render::kPrefetchLines ? count / 16 + 1 : tvx::render::kPrefetchLines;
    const char* depth = reinterpret_cast<const char*>(depth_buffer_ + row * depth_line_ + start);
    const char* frame = reinterpret_cast<const char*>(frame_ + row * frame_line_ + start);
    for (int32_t i = 0; i < lines; ++i) {
        _mm_prefetch(depth + 64 * i, _MM_HINT_T0);
        if (shades_) _mm_prefetch(frame + 64 * i, _MM_HINT_T0);
    }
#else
    (void)row;
    (void)start;
    (void)count;
#endif
}

[[gnu::always_inline]] inline void CTvx_PolyFiller::begin_record(int32_t start, int64_t row) {
    Union32* rec = span_buffer_.data() + write_;
    record_start_ = write_;
    rec[2].u = uint32_t(row * frame_line_ + start);
}

[[gnu::always_inline]] inline void CTvx_PolyFiller::end_record(int32_t words, int32_t visible) {
    Union32* rec = span_buffer_.data() + record_start_;
    rec[0] = Union32::of_int(visible);
    rec[1] = Union32::of_int(words);
    const int32_t w = words - 1;
    write_ = record_start_ + w + 1;
    ++records_;
    if (write_ > kSpanFlushWords) {
        CreateSpans(records_);
        write_ = 0;
        records_ = 0;
    }
}

int32_t CTvx_PolyFiller::write_affine(int32_t start, float xl, float centre) {
    Union32* rec = span_buffer_.data() + record_start_;
    rec[3] = Union32::of_float(xl);
    rec[4] = Union32::of_float(centre);
    rec[5] = Union32::of_float(0.0f);
    int32_t w = kSpanHeaderWords;
    float pos = rules::first_position(float(start), xl);
    int32_t previous = 0;
    const int32_t* runs = run_list_.data();
    for (int32_t i = 0; i < run_count_; ++i) {
        const int32_t e = runs[i];
        const int32_t magnitude = e < 0 ? -e : e;
        if (e > 0) {
            rec[w++] = Union32::of_int(-previous);
            rec[w++] = Union32::of_float(pos);
            rec[w++] = Union32::of_int(e);
            rec[w++] = Union32::of_float(1.0f);
        }
        pos += float(magnitude);
        previous = magnitude;
    }
    rec[w].u = kSpanEnd;
    return w + 1;
}

[[gnu::always_inline]] inline int32_t CTvx_PolyFiller::write_perspective(int32_t start, int32_t count, float xl, float xr, float centre,
                                        const Edge& left, const Edge& right) {
    Union32* rec = span_buffer_.data() + record_start_;
    const float ql = 1.0f / q(xl, centre);
    const float qr = 1.0f / q(xr, centre);
    const float yl = left.corrected ? rules::corrected_y(left.c, left.e, ql) : centre;
    const float yr = right.corrected ? rules::corrected_y(right.c, right.e, qr) : centre;
    const float xlc = left.x_at(yl);
    const float xrc = right.x_at(yr);
    rec[3] = Union32::of_float(xlc);
    rec[4] = Union32::of_float(yl);
    rec[5] = Union32::of_float(rules::line_rise(yl, yr, xlc, xrc));
    const int32_t n = subdivision_;
    int32_t w = kSpanHeaderWords;
    // With no depth change along x the divided form has nothing to divide by; the affine form
    // below then gives the run its positions (its count never exceeds N in that case anyway).
    if (count > n && qr - ql != 0.0f) {
        const float r = (xrc - xlc) / (qr - ql);
        w = write_divided_runs(rec, w, q(float(start) + 0.5f, centre), ql, r);
    } else {
        w = write_scaled_runs(rec, w, rules::first_position(float(start), xl), rules::line_scale(xlc, xrc, xl, xr));
    }
    rec[w].u = kSpanEnd;
    return w + 1;
}

// The visible runs of a span that its line spans undivided, as pairs from word w of the record:
// each run's start position and step along the line, `pos` the first pixel's distance from the
// span's left end and r the scale from it to the line's. Answers the next word.
[[gnu::always_inline]] inline int32_t CTvx_PolyFiller::write_scaled_runs(Union32* rec, int32_t w, float pos,
                                                                          float r) const {
    const int32_t* runs = run_list_.data();
    int32_t previous = 0;
    for (int32_t i = 0; i < run_count_; ++i) {
        const int32_t e = runs[i];
        const int32_t magnitude = e < 0 ? -e : e;
        if (e > 0) {
            rec[w++] = Union32::of_int(-previous);
            rec[w++] = Union32::of_float(pos * r);
            rec[w++] = Union32::of_int(e);
            rec[w++] = Union32::of_float(r);
        }
        pos += float(magnitude);
        previous = magnitude;
    }
    return w;
}

// The visible runs of a span longer than the subdivision, as pairs from word w of the record: each
// run's start position and step, divided again at every N pixels from the depth there (p at the
// span's first pixel, ql at its left end, r the scale from depth to position). Answers the next word.
[[gnu::always_inline]] inline int32_t CTvx_PolyFiller::write_divided_runs(Union32* rec, int32_t w, float p, float ql,
                                                                           float r) const {
    const int32_t* runs = run_list_.data();
    const int32_t n = subdivision_;
    int32_t previous = 0;
    for (int32_t i = 0; i < run_count_; ++i) {
        const int32_t e = runs[i];
        if (e <= 0) {
            p += float(-e) * dz_dx_;
            previous = -e;
            continue;
        }
        rec[w++] = Union32::of_int(-previous);
        float prev = 1.0f / p;
        rec[w++] = Union32::of_float((prev - ql) * r);
        int32_t remaining = e;
        while (remaining > n) {
            p += float(n) * dz_dx_;
            const float inv = 1.0f / p;
            rec[w++] = Union32::of_int(n);
            rec[w++] = Union32::of_float((inv - prev) * r / float(n));
            prev = inv;
            remaining -= n;
        }
        p += float(remaining) * dz_dx_;
        const float inv = 1.0f / p;
        rec[w++] = Union32::of_int(remaining);
        rec[w++] = Union32::of_float((inv - prev) * r / float(remaining));
        previous = e;
    }
    return w;
}

[[gnu::always_inline]] inline int32_t CTvx_PolyFiller::write_perspective_from(int32_t start, int32_t count,
                                                                               float xl, float xr, float centre,
                                                                               const RecordLine& line,
                                                                               const Edge& right) {
    Union32* rec = span_buffer_.data() + record_start_;
    rec[3] = Union32::of_float(line.x);
    rec[4] = Union32::of_float(line.y);
    rec[5] = Union32::of_float(line.slope);
    const int32_t n = subdivision_;
    int32_t w = kSpanHeaderWords;
    // A span longer than the subdivision divides at every N pixels, from the depths at its ends
    // (worked out again here: the line carries only what the shorter spans need).
    const float ql = count > n ? 1.0f / q(xl, centre) : 0.0f;
    const float qr = count > n ? 1.0f / q(xr, centre) : 0.0f;
    // With no depth change along x the divided form has nothing to divide by; the affine form
    // below then gives the run its positions (its count never exceeds N in that case anyway).
    if (count > n && qr - ql != 0.0f) {
        const float yr = right.corrected ? rules::corrected_y(right.c, right.e, qr) : centre;
        const float xrc = right.x_at(yr);
        const float r = (xrc - line.x) / (qr - ql);
        w = write_divided_runs(rec, w, q(float(start) + 0.5f, centre), ql, r);
    } else if (run_count_ == 1) {
        // A run list of one entry: every pixel shows (a list that starts hidden has two or more),
        // the common case, in one pair of pairs.
        rec[w++] = Union32::of_int(0);
        rec[w++] = Union32::of_float(rules::first_position(float(start), xl) * line.scale);
        rec[w++] = Union32::of_int(run_list_.data()[0]);
        rec[w++] = Union32::of_float(line.scale);
    } else {
        w = write_scaled_runs(rec, w, rules::first_position(float(start), xl), line.scale);
    }
    rec[w].u = kSpanEnd;
    return w + 1;
}

void CTvx_PolyFiller::CreateSpans(int32_t count) {
    const Union32* rec = span_buffer_.data();
    if (manager_.TakesWholeBatches()) {
        // The chain's 256-bit loop takes every record in one call: batches exist to bound the
        // scratch buffers, which it does not use.
        int32_t total = 0;
        for (int32_t i = 0; i < count; ++i, rec += rec[1].i()) total += rec[0].i();
        manager_.DoWholeBatch(count, total, span_buffer_.data(), frame_);
        shaded_pixels_ += total;
        return;
    }
    const Union32* batch = rec;
    int32_t spans = 0;
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        total += rec[0].i();
        ++spans;
        rec += rec[1].i();
        if (total > kBatchPixels) {
            manager_.DoSpans(spans, total, batch, frame_);
            shaded_pixels_ += total;
            batch = rec;
            spans = 0;
            total = 0;
        }
    }
    if (spans > 0) {
        manager_.DoSpans(spans, total, batch, frame_);
        shaded_pixels_ += total;
    }
}
