// The depth test loops.
#include "render/raster/ZBufferCheck.h"

#include "render/Truncate.h"
#include "render/shaders/WideBilinear.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "render/shaders/WideLanes.h"
#define TVX_WIDE_DEPTH 1
#endif

const CTvx_ZBufferCheck::TestOperation CTvx_ZBufferCheck::mTestModeTable[3] = {
    &CTvx_ZBufferCheck::Test, &CTvx_ZBufferCheck::TestUpdate, &CTvx_ZBufferCheck::Ignore};

bool CTvx_ZBufferCheck::Test() {
    if (reference_) return test_plain<false>();
#if defined(TVX_WIDE_DEPTH)
    if (tvx::render::WideVectors()) return wide_test();
#endif
    return test_fast<false>();
}

bool CTvx_ZBufferCheck::TestUpdate() {
    if (reference_) return test_plain<true>();
#if defined(TVX_WIDE_DEPTH)
    if (tvx::render::WideVectors()) return wide_test_update();
#endif
    return test_fast<true>();
}

bool CTvx_ZBufferCheck::Ignore() {
    int32_t* runs = run_list_.data();
    runs[0] = pixel_count_;
    run_count_ = 1;
    return pixel_count_ > 0;
}

template <bool kUpdate>
bool CTvx_ZBufferCheck::test_plain() {
    int32_t* runs = run_list_.data();
    const int32_t n = pixel_count_;
    uint32_t z = uint32_t(tvx::render::trunc_i32(depth_start_));
    const uint32_t step = uint32_t(tvx::render::trunc_i32(depth_step_));
    int32_t entries = 0;
    bool visible = true;  // the first entry counts visible pixels, possibly none
    int32_t length = 0;
    bool any = false;
    for (int32_t k = 0; k < n; ++k) {
        const bool v = int32_t(z) > depth_[k];
        if (v != visible) {
            runs[entries++] = visible ? length : -length;
            visible = v;
            length = 0;
        }
        if (v) {
            any = true;
            if (kUpdate) depth_[k] = int32_t(z);
        }
        ++length;
        z += step;
    }
    runs[entries++] = visible ? length : -length;
    run_count_ = entries;
    return any;
}

template <bool kUpdate>
bool CTvx_ZBufferCheck::test_fast() {
    int32_t* runs = run_list_.data();
    int32_t* const depth = depth_;
    const int32_t n = pixel_count_;
    uint32_t z = uint32_t(tvx::render::trunc_i32(depth_start_));
    const uint32_t step = uint32_t(tvx::render::trunc_i32(depth_step_));
    int32_t entries = 0;
    int32_t k = 0;
    bool any = false;
#if defined(__SSE2__)
    // Depths of four neighbouring pixels: z, z + step, z + 2 step, z + 3 step (wrapping).
    const __m128i offsets = _mm_set_epi32(int32_t(3 * step), int32_t(2 * step), int32_t(step), 0);
    const uint32_t step4 = 4 * step;
#endif
    // Alternate between scanning a visible stretch and a hidden one; each scan is a tight loop
    // that only compares, four pixels at a time while all four agree (the last few pixels of a
    // stretch, and short spans, one at a time).
    while (true) {
        const int32_t begin = k;
#if defined(__SSE2__)
        for (; k + 4 <= n; k += 4, z += step4) {
            const __m128i zv = _mm_add_epi32(_mm_set1_epi32(int32_t(z)), offsets);
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + k));
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(zv, stored))) != 0xF) break;
            if (kUpdate) _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + k), zv);
        }
#endif
        while (k < n && int32_t(z) > depth[k]) {
            if (kUpdate) depth[k] = int32_t(z);
            z += step;
            ++k;
        }
        runs[entries++] = k - begin;
        if (k > begin) any = true;
        if (k >= n) break;
        const int32_t hidden = k;
#if defined(__SSE2__)
        for (; k + 4 <= n; k += 4, z += step4) {
            const __m128i zv = _mm_add_epi32(_mm_set1_epi32(int32_t(z)), offsets);
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + k));
            if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(zv, stored))) != 0) break;
        }
#endif
        while (k < n && !(int32_t(z) > depth[k])) {
            z += step;
            ++k;
        }
        runs[entries++] = hidden - k;
        if (k >= n) break;
    }
    run_count_ = entries;
    return any;
}

#if defined(TVX_WIDE_DEPTH)
namespace {

// test_fast eight pixels at a time: the run list of the `n` pixels at `depth` whose depths start at
// z and move by step, into `runs`; answers the entry count, negated when no pixel is visible.
template <bool kUpdate>
__attribute__((target("avx2"), always_inline)) inline int32_t wide_depth_test(int32_t* runs, int32_t* const depth,
                                                                              const int32_t n, const uint32_t z,
                                                                              const uint32_t step) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i zv = tvx::render::wide::stepped(z, step);
    const __m256i step8 = _mm256_set1_epi32(int32_t(8 * step));
    int32_t entries = 0;
    // The stretch being counted (visible first, possibly empty) and where it began.
    bool visible = true;
    int32_t begin = 0;
    bool seen = false;
    int32_t k = 0;
    while (true) {
        // Whole groups of eight that stay in the stretch's state: only compared (and written).
        if (visible) {
            for (; k + 8 <= n; k += 8, zv = _mm256_add_epi32(zv, step8)) {
                const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + k));
                if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(zv, stored))) != 0xFF) break;
                if (kUpdate) _mm256_storeu_si256(reinterpret_cast<__m256i*>(depth + k), zv);
            }
        } else {
            for (; k + 8 <= n; k += 8, zv = _mm256_add_epi32(zv, step8)) {
                const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + k));
                if (_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(zv, stored))) != 0) break;
            }
        }
        if (k >= n) break;
        // A group where the state changes, or the last few pixels: only their lanes are read and
        // written, and every change of state closes a stretch.
        const int32_t lanes = n - k < 8 ? n - k : 8;
        const uint32_t valid = (1u << lanes) - 1;
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), lane);
        const __m256i nearer = _mm256_cmpgt_epi32(zv, _mm256_maskload_epi32(depth + k, keep));
        const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(nearer))) & valid;
        if (kUpdate && bits != 0) _mm256_maskstore_epi32(depth + k, _mm256_and_si256(nearer, keep), zv);
        uint32_t differ = (visible ? ~bits : bits) & valid;
        while (differ != 0) {
            const int32_t at = k + __builtin_ctz(differ);
            if (visible) seen |= at > begin;
            runs[entries++] = visible ? at - begin : begin - at;
            begin = at;
            visible = !visible;
            differ = (visible ? ~bits : bits) & valid & ~((2u << (at - k)) - 1);
        }
        k += 8;
        zv = _mm256_add_epi32(zv, step8);
        if (k >= n) break;
    }
    if (visible) seen |= n > begin;
    runs[entries++] = visible ? n - begin : begin - n;
    return seen ? entries : -entries;
}

// A run list and what it shows: its entries, and its visible pixels.
struct Runs {
    int32_t entries;
    int32_t visible;
};

// The run list of a span of 1 to 64 pixels from its depth test's bit mask (bit k set where pixel k
// is visible, bits at and above n clear): stretches of ones (visible, the first possibly empty) and
// of zeros (hidden) in turn. A span hidden or visible throughout needs no run search.
TVX_AVX2 Runs runs_of(const uint64_t bits, const int32_t n, int32_t* runs) {
    if (bits == 0) {
        runs[0] = 0;
        runs[1] = -n;
        return {2, 0};
    }
    if (bits == ~uint64_t(0) >> (64 - n)) {
        runs[0] = n;
        return {1, n};
    }
    // A visible stretch always ends by n; a hidden one with no one behind it runs to n.
    int32_t entries = 0;
    int32_t at = 0;
    int32_t visible = 0;
    while (true) {
        const uint64_t ahead = ~(bits >> at);
        const int32_t shown = ahead == 0 ? 64 : __builtin_ctzll(ahead);
        runs[entries++] = shown;
        visible += shown;
        at += shown;
        if (at >= n) break;
        const uint64_t rest = bits >> at;
        const int32_t hidden = rest == 0 ? n - at : __builtin_ctzll(rest);
        runs[entries++] = -hidden;
        at += hidden;
        if (at >= n) break;
    }
    return {entries, visible};
}

// wide_depth_test with its visible pixel count, for spans longer than one bit mask: a call of its
// own, so that the short spans' test does not save and restore the registers this loop needs.
template <bool kUpdate>
__attribute__((target("avx2"), noinline)) Runs long_runs(int32_t* runs, int32_t* const depth, const int32_t n,
                                                         const uint32_t z, const uint32_t step) {
    const int32_t signed_entries = wide_depth_test<kUpdate>(runs, depth, n, z, step);
    if (signed_entries < 0) return {-signed_entries, 0};
    int32_t visible = 0;
    for (int32_t i = 0; i < signed_entries; ++i)
        if (runs[i] > 0) visible += runs[i];
    return {signed_entries, visible};
}

// The run list of the `n` pixels at `depth` whose depths start at z and move by step: spans of 1
// to 64 pixels from one bit mask, with no branch on what a group holds; longer ones eight pixels
// at a time, a group whose pixels all agree only compared.
template <bool kUpdate>
TVX_AVX2 Runs wide_runs(int32_t* runs, int32_t* const depth, const int32_t n, const uint32_t z, const uint32_t step) {
    if (uint32_t(n - 1) < 64u) return runs_of(tvx::render::wide::depth_bits<kUpdate>(depth, n, z, step), n, runs);
    return long_runs<kUpdate>(runs, depth, n, z, step);
}

}  // namespace

template <bool kUpdate>
__attribute__((target("avx2"))) inline bool CTvx_ZBufferCheck::test_wide() {
    const Runs r = wide_runs<kUpdate>(run_list_.data(), depth_, pixel_count_,
                                      uint32_t(tvx::render::trunc_i32(depth_start_)),
                                      uint32_t(tvx::render::trunc_i32(depth_step_)));
    run_count_ = r.entries;
    return r.visible > 0;
}

// The wide loops inlined here, with the target they need.
__attribute__((target("avx2"))) bool CTvx_ZBufferCheck::wide_test_update() { return test_wide<true>(); }
__attribute__((target("avx2"))) bool CTvx_ZBufferCheck::wide_test() { return test_wide<false>(); }

__attribute__((target("avx2"))) int32_t CTvx_ZBufferCheck::wide_counted(int32_t* depth, int32_t count,
                                                                         float depth_start, float depth_step) {
    const uint32_t z = uint32_t(tvx::render::trunc_i32(depth_start));
    const uint32_t step = uint32_t(tvx::render::trunc_i32(depth_step));
    const Runs r = test_mode_ == kTestUpdate ? wide_runs<true>(run_list_.data(), depth, count, z, step)
                                             : wide_runs<false>(run_list_.data(), depth, count, z, step);
    run_count_ = r.entries;
    return r.visible;
}
#else
bool CTvx_ZBufferCheck::wide_test_update() { return TestUpdate(); }
int32_t CTvx_ZBufferCheck::wide_counted(int32_t* depth, int32_t count, float depth_start, float depth_step) {
    return counted(depth, count, depth_start, depth_step);
}
#endif

int32_t CTvx_ZBufferCheck::counted(int32_t* depth, int32_t count, float depth_start, float depth_step) {
    depth_ = depth;
    pixel_count_ = count;
    depth_start_ = depth_start;
    depth_step_ = depth_step;
    if (!run_test()) return 0;
    int32_t visible = 0;
    const int32_t* runs = run_list_.data();
    for (int32_t i = 0; i < run_count_; ++i)
        if (runs[i] > 0) visible += runs[i];
    return visible;
}
