// Lane helpers of the 256-bit loops (the shaders', the depth test's and the short spans' row
// set-up), for their own files only: each function carries the AVX2 target itself, so a file that
// includes this header still builds its baseline code without it, and its callers run the helpers
// only after the run-time processor check.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include <cstdint>

#define TVX_AVX2 __attribute__((target("avx2"), always_inline)) inline
// The target of a loop's second build, for processors with the 512-bit extensions: the same AVX2
// code, which the compiler may then give 32 vector registers and the extensions' encodings.
#define TVX_EVEX_TARGET "avx2,avx512f,avx512vl,avx512bw,avx512dq"

namespace tvx::render::wide {

// min(255, a + floor(b c / 256)) per colour byte of eight pixels, the top byte 0: the bytes of c
// sit in the high bytes of 16-bit lanes, so the high half of the product is the quotient.
TVX_AVX2 __m256i mul_add8(__m256i b, __m256i c, __m256i a) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(b, zero), _mm256_unpacklo_epi8(zero, c)), _mm256_unpacklo_epi8(a, zero));
    const __m256i hi =
        _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(b, zero), _mm256_unpackhi_epi8(zero, c)), _mm256_unpackhi_epi8(a, zero));
    // Sums stay below 510, so the unsigned saturation of the pack is the min with 255.
    return _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(0x00FFFFFF));
}

// The 32-bit words at eight lanes' indices, loaded one by one: a vector gather costs about three
// times the loads and inserts it stands for on a processor with the 512-bit extensions, and on an
// AVX2-only one gathers of the bump's colour pairs or of the bilinear loop's texel pairs and ramp
// entries made whole frames 5 to 20% slower (gathers of single words were no faster there).
TVX_AVX2 __m256i load8(const int* base, __m256i index) {
    const __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
    const uint64_t i01 = uint64_t(_mm_cvtsi128_si64(lo)), i23 = uint64_t(_mm_extract_epi64(lo, 1));
    const uint64_t i45 = uint64_t(_mm_cvtsi128_si64(hi)), i67 = uint64_t(_mm_extract_epi64(hi, 1));
    __m128i a = _mm_cvtsi32_si128(base[uint32_t(i01)]);
    __m128i b = _mm_cvtsi32_si128(base[uint32_t(i45)]);
    a = _mm_insert_epi32(a, base[i01 >> 32], 1);
    b = _mm_insert_epi32(b, base[i45 >> 32], 1);
    a = _mm_insert_epi32(a, base[uint32_t(i23)], 2);
    b = _mm_insert_epi32(b, base[uint32_t(i67)], 2);
    a = _mm_insert_epi32(a, base[i23 >> 32], 3);
    b = _mm_insert_epi32(b, base[i67 >> 32], 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// The two words at each of eight addresses, which `at` finds from the lanes' 32-bit indices, two
// words in one load: pixels 0, 1 | 4, 5 in `p01` and 2, 3 | 6, 7 in `p23` (the order in which the
// byte unpacks lay out a vector's pixels), each as (word, next word).
template <typename At>
TVX_AVX2 void pairs8_at(At at, __m256i index, __m256i& p01, __m256i& p23) {
    const __m128i lo = _mm256_castsi256_si128(index), hi = _mm256_extracti128_si256(index, 1);
    const uint64_t i01 = uint64_t(_mm_cvtsi128_si64(lo)), i23 = uint64_t(_mm_extract_epi64(lo, 1));
    const uint64_t i45 = uint64_t(_mm_cvtsi128_si64(hi)), i67 = uint64_t(_mm_extract_epi64(hi, 1));
    const auto pair = [at](uint64_t i) {
        return _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at(uint32_t(i)))));
    };
    const auto second_pair = [at](__m128d low, uint64_t i) {
        return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(at(uint32_t(i >> 32)))));
    };
    p01 = _mm256_inserti128_si256(_mm256_castsi128_si256(second_pair(pair(i01), i01)), second_pair(pair(i45), i45), 1);
    p23 = _mm256_inserti128_si256(_mm256_castsi128_si256(second_pair(pair(i23), i23)), second_pair(pair(i67), i67), 1);
}

// The last eight of a row's values when the last `left` (1 to 7) are the first lanes of `ahead` and
// the ones before them the last lanes of `before`: lane i takes lane i - (8 - left) of ahead, or
// where that is negative lane i + left of before, which is the same index modulo 8, so that its sign
// picks the vector. One plain store of them stands for a masked store of the last few, which costs
// several plain ones on AVX2-only processors.
TVX_AVX2 __m256i last_eight(__m256i ahead, __m256i before, int32_t left) {
    const __m256i from = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(left - 8));
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(ahead, from)),
                                                _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(before, from)),
                                                _mm256_castsi256_ps(from)));
}

// Lane j of a group starts j steps of dx on from x (wrapping as j single steps do).
TVX_AVX2 __m256i stepped(uint32_t x, uint32_t dx) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_add_epi32(_mm256_set1_epi32(int32_t(x)), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(int32_t(dx))));
}

// The depth test of the last few pixels of a span shorter than one group: only their lanes are
// read and written. (A masked store costs several plain ones on some processors, so longer spans
// end on a full group instead.)
template <bool kUpdate>
TVX_AVX2 uint32_t depth_group_masked(int32_t* const depth, const int32_t lanes, const __m256i zv) {
    const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(lanes), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i nearer = _mm256_and_si256(_mm256_cmpgt_epi32(zv, _mm256_maskload_epi32(depth, keep)), keep);
    const uint32_t group = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(nearer)));
    if (kUpdate && group != 0) _mm256_maskstore_epi32(depth, nearer, zv);
    return group;
}

// One group of eight pixels compared with the depths `stored` read from `slot`, which kUpdate
// overwrites where they are nearer (lanes that stay hidden write back what they read).
template <bool kUpdate>
TVX_AVX2 uint32_t depth_group(int32_t* const slot, const __m256i stored, const __m256i zv) {
    const __m256i nearer = _mm256_cmpgt_epi32(zv, stored);
    const uint32_t group = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(nearer)));
    if (kUpdate && group != 0) _mm256_storeu_si256(reinterpret_cast<__m256i*>(slot), _mm256_blendv_epi8(stored, zv, nearer));
    return group;
}

// The depth test of a span of n pixels (8 or more) at `depth` whose depths start at z and move by
// step (wrapping as single steps do), a word of mask per 64 pixels in `words`: bit k % 64 of word
// k / 64 is set where pixel k is nearer than its stored depth, which kUpdate then overwrites; bits
// at and above n are 0. Answers the words or-ed together. Every group's comparison goes into the
// mask with no branch on what the group holds. When n is not a multiple of 8, the last group is
// the eight pixels that end the span, read before any group is written: the lanes it shares with
// the group before compare as they did there and write the same depths again, and a full load and
// store stand for masked ones.
template <bool kUpdate, int32_t kWords>
TVX_AVX2 uint64_t depth_words(int32_t* const depth, const int32_t n, const uint32_t z, const uint32_t step,
                              uint64_t (&words)[kWords]) {
    __m256i zv = stepped(z, step);
    const __m256i step8 = _mm256_set1_epi32(int32_t(8 * step));
    const int32_t last = n - 8;
    const __m256i last_z = _mm256_add_epi32(zv, _mm256_set1_epi32(int32_t(uint32_t(last) * step)));
    const __m256i last_stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depth + last));
    uint64_t any = 0;
    int32_t k = 0;
    for (int32_t w = 0; w < kWords; ++w) {
        uint64_t bits = 0;
        const int32_t end = n - k < 64 ? n : k + 64;
        for (; k + 8 <= end; k += 8, zv = _mm256_add_epi32(zv, step8)) {
            int32_t* const slot = depth + k;
            const __m256i stored = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(slot));
            bits |= uint64_t(depth_group<kUpdate>(slot, stored, zv)) << (k & 63);
        }
        words[w] = bits;
        any |= bits;
        if (k + 8 > n) {
            for (int32_t rest = w + 1; rest < kWords; ++rest) words[rest] = 0;
            break;
        }
    }
    if (k < n) {
        const uint64_t group = depth_group<kUpdate>(depth + last, last_stored, last_z);
        const int32_t at = last & 63;
        words[last >> 6] |= group << at;
        // A group that starts within 8 pixels of a word's end reaches into the next word.
        if (kWords > 1 && at > 56) words[(last >> 6) + 1] |= group >> (64 - at);
        any |= group;
    }
    return any;
}

// The depth test of a span of 1 to 64 pixels, as depth_words in one word.
template <bool kUpdate>
TVX_AVX2 uint64_t depth_bits(int32_t* const depth, const int32_t n, const uint32_t z, const uint32_t step) {
    if (n < 8) return depth_group_masked<kUpdate>(depth, n, stepped(z, step));
    uint64_t bits[1];
    depth_words<kUpdate>(depth, n, z, step, bits);
    return bits[0];
}

// The depth test of the `count` pixels from `first` of a span whose depths start at z and move by
// dz (all shown when untested), a bit each, as depth_bits gives them.
template <bool kTest, bool kUpdate>
TVX_AVX2 uint64_t span_bits(int32_t* depth, uint32_t z, uint32_t dz, int32_t first, int32_t count) {
    if constexpr (kTest) return depth_bits<kUpdate>(depth + first, count, z + uint32_t(first) * dz, dz);
    return ~uint64_t(0) >> (64 - count);
}

// The same for a span of 65 to kWords * 64 pixels, a word per 64 pixels as depth_words gives them;
// answers the words or-ed together.
template <bool kTest, bool kUpdate, int32_t kWords>
TVX_AVX2 uint64_t span_words(int32_t* depth, uint32_t z, uint32_t dz, int32_t n, uint64_t (&words)[kWords]) {
    if constexpr (kTest) return depth_words<kUpdate>(depth, n, z, dz, words);
    uint64_t any = 0;
    for (int32_t w = 0; w < kWords; ++w) {
        words[w] = w * 64 < n ? span_bits<false, false>(depth, z, dz, w * 64, n - w * 64 < 64 ? n - w * 64 : 64) : 0;
        any |= words[w];
    }
    return any;
}

// The first pixel from `at` on of a span of n pixels (n at most 64, the mask's bits at and above n
// 0) that is hidden (shown) or shows (!shown), n where none is.
struct WordChanges {
    uint64_t bits;
    int32_t n;

    TVX_AVX2 int32_t operator()(int32_t at, bool shown) const {
        const uint64_t differ = (shown ? ~bits : bits) >> at;
        return differ == 0 ? n : at + __builtin_ctzll(differ);
    }
};

// The same for a longer span whose mask takes a word per 64 pixels.
struct WordsChanges {
    const uint64_t* bits;
    int32_t n;

    TVX_AVX2 int32_t operator()(int32_t at, bool shown) const {
        while (at < n) {
            const uint64_t differ = (shown ? ~bits[at >> 6] : bits[at >> 6]) >> (at & 63);
            if (differ != 0) return at + __builtin_ctzll(differ) < n ? at + __builtin_ctzll(differ) : n;
            at = (at | 63) + 1;
        }
        return n;
    }
};

// One line span's depth test, then `runs(next_change)` over the stretches of ones of the test's
// mask: one word for spans of up to 64 pixels, a word per 64 pixels for longer ones (kLong) of at
// most kMaxPixels. Answers what `runs` answers, 0 when none shows.
template <bool kTest, bool kUpdate, bool kLong, int32_t kMaxPixels, class Span, class Runs>
TVX_AVX2 int32_t tested_span(const Span& span, Runs runs) {
    if constexpr (kLong) {
        uint64_t bits[kMaxPixels / 64];
        const uint64_t any = span_words<kTest, kUpdate>(span.depth, span.z, span.dz, span.count, bits);
        if (any == 0) return 0;
        return runs(WordsChanges{bits, span.count});
    } else {
        const uint64_t bits = span_bits<kTest, kUpdate>(span.depth, span.z, span.dz, 0, span.count);
        if (bits == 0) return 0;
        return runs(WordChanges{bits, span.count});
    }
}

// The visible runs of a span of n pixels, whose stretches `next_change` finds, as the record writer
// lists them: shade(at, run, pos) for each run of `run` pixels from pixel `at`, whose position
// along the line `pos` starts at the span's first pixel's and moves on by the length of every
// stretch in turn (the first, visible one possibly empty), added up as the record writer does.
// Answers the visible pixel count.
template <class NextChange, class Shade>
TVX_AVX2 int32_t visible_runs(int32_t n, float pos, NextChange next_change, Shade shade) {
    // Most spans show whole: one run, with none of the stepping below.
    if (next_change(0, true) >= n) {
        shade(0, n, pos);
        return n;
    }
    int32_t at = 0, shown = 0;
    while (true) {
        const int32_t run = next_change(at, true) - at;
        if (run > 0) {
            shade(at, run, pos);
            shown += run;
        }
        pos += float(run);
        at += run;
        if (at >= n) break;
        const int32_t hidden = next_change(at, false) - at;
        pos += float(hidden);
        at += hidden;
        if (at >= n) break;
    }
    return shown;
}

}  // namespace tvx::render::wide

#endif
