// The depth test loops.
#include "render/raster/ZBufferCheck.h"

#include "render/Truncate.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const CTvx_ZBufferCheck::TestOperation CTvx_ZBufferCheck::mTestModeTable[3] = {
    &CTvx_ZBufferCheck::Test, &CTvx_ZBufferCheck::TestUpdate, &CTvx_ZBufferCheck::Ignore};

bool CTvx_ZBufferCheck::Test() { return reference_ ? test_plain<false>() : test_fast<false>(); }

bool CTvx_ZBufferCheck::TestUpdate() { return reference_ ? test_plain<true>() : test_fast<true>(); }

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
