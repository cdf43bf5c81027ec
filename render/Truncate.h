// Float to 32-bit integer truncation for the renderer's inner loops, with the answer of the x86
// conversion instruction for every input (NaN and values outside the int32 range give INT32_MIN).
#pragma once

#include <cstdint>

#include "fileformat/io/Bytes.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace tvx::render {

// tvx::ftoi for floats in one instruction where the machine has it: the range test in front of a
// plain cast costs more than the conversion itself in per-pixel and per-span code.
inline int32_t trunc_i32(float v) {
#if defined(__SSE__)
    return _mm_cvtt_ss2si(_mm_set_ss(v));
#else
    return tvx::ftoi(v);
#endif
}
// A double would be narrowed first and could truncate differently: use tvx::ftoi for those.
int32_t trunc_i32(double) = delete;

}  // namespace tvx::render
