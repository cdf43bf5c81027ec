// The speech decoders' signal kernel.
#include "audiodecode/tarvoice/TarvoiceSignal.h"

#include "audiodecode/Limits.h"
#include "audiodecode/tarvoice/TarvoiceTables.h"

#include <cmath>
#include <utility>

using namespace tvx::audiodecode;

namespace {
// Does the low-level arithmetic of speech decoding: bit reading, transforms, interpolation,
// cross-fading and predictor conversion. Functions that return a status test their arguments
// through VOX_REFUSE_IF, which hands the function name and the failed condition to VoxRefuse to be
// kept in this per-thread record. Both real transforms rest on complex_fft and a shared sine
// table, and VoxFHTkrnl builds a spectrum for RealInverseFft to turn into samples. DotProd and
// ScaleVector simply stop at the shorter span. Apart from the record, this code keeps nothing
// between calls.
thread_local VoxRefusal t_last_refusal;
}  // namespace

// Only the pointers are kept, so both strings must outlive the record; the macro passes __func__
// and a literal, which do. A later refusal on the same thread replaces the earlier one.
int VoxRefuse(const char* function, const char* check) {
    t_last_refusal = VoxRefusal{function, check};
    return VOX_CHECK_FAILED;
}

VoxRefusal VoxLastRefusal() { return t_last_refusal; }

void VoxClearRefusal() { t_last_refusal = VoxRefusal{}; }

int BitUnpackCBuffer(const CBuffer* buffer, uint8_t* out, int width) {
    VOX_REFUSE_IF(out == nullptr);
    *out = 0;
    // The null tests stand first because the later terms read through those pointers.
    VOX_REFUSE_IF(buffer == nullptr || buffer->pBuffer == nullptr || buffer->pwReadByte == nullptr ||
                  buffer->pchReadBit == nullptr || buffer->wBufferSize == 0 || *buffer->pwReadByte >= buffer->wBufferSize ||
                  *buffer->pchReadBit > 7 || width < 0 || width > 8);
    const unsigned s = *buffer->pchReadBit;
    const unsigned mask = (1u << width) - 1u;
    unsigned byte = *buffer->pwReadByte;
    const unsigned b = buffer->pBuffer[byte];
    auto next = [&] { return byte + 1 == buffer->wBufferSize ? 0u : byte + 1; };
    // The field lies within one byte. Ending exactly at bit 8 moves on to the next byte at once,
    // so the stored bit position stays within 0 to 7.
    if (s + unsigned(width) <= 8) {
        *out = uint8_t((b >> s) & mask);
        if (s + unsigned(width) == 8) {
            *buffer->pwReadByte = uint16_t(next());
            *buffer->pchReadBit = 0;
        } else {
            *buffer->pchReadBit = uint8_t(s + unsigned(width));
        }
        return VOX_OK;
    }
    // The field crosses into the next byte. From bit 6 with width 5, low holds 2 bits, the mask 31
    // >> 2 = 7 keeps 3 bits of the next byte, they move up by 2, and the new bit position is 3.
    const unsigned low = b >> s;
    byte = next();
    const unsigned high = (buffer->pBuffer[byte] & (mask >> (8 - s))) << (8 - s);
    *out = uint8_t(low | high);
    *buffer->pwReadByte = uint16_t(byte);
    *buffer->pchReadBit = uint8_t(s + unsigned(width) - 8);
    return VOX_OK;
}

namespace {

// The two floats beyond 2^log2N hold the bin at N/2.
bool fft_size_ok(std::span<const float> data, int log2N) {
    return log2N >= kMinFftLog2 && log2N <= kMaxFftLog2 && data.size() >= (size_t(1) << log2N) + 2;
}

// cos and sin of 2*pi*j/512 for j = 0..256, from the quarter-wave table.
std::pair<float, float> circle(const float* tw, unsigned j) {
    // Entry j of the table is the sine of 2*pi*j/512 up to a quarter turn, and reading it
    // backwards gives the cosine. The second quarter mirrors it: j = 192 gives -tw[64] and tw[64].
    // j must not exceed 256.
    if (j <= 128) return {tw[128 - j], tw[j]};
    return {-tw[j - 128], tw[256 - j]};
}

// In-place complex FFT of m points over interleaved (re, im) floats; sign -1 forward, +1 inverse,
// unscaled.
void complex_fft(float* z, unsigned m, int sign, const float* tw) {
    // Puts the points in bit-reversed order; j counts up with its carry running from the top bit
    // down. With m = 8, i = 3 meets j = 6. Swapping only when i < j keeps a pair from being
    // swapped back.
    for (unsigned i = 1, j = 0; i < m; ++i) {
        unsigned bit = m >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }
    for (unsigned len = 2; len <= m; len <<= 1) {
        // The stride maps a turn of len steps onto the 512-step circle: for len = 8, j = 1 reads
        // entry 64, an eighth of a turn.
        const unsigned half = len / 2, stride = 512 / len;
        for (unsigned j = 0; j < half; ++j) {
            auto [c, s] = circle(tw, j * stride);
            const float wr = c, wi = float(sign) * s;
            for (unsigned b = j; b < m; b += len) {
                float* p = z + 2 * b;
                float* q = z + 2 * (b + half);
                // The rotated value is complete before q is overwritten, and q is written before p
                // changes, since both results need the old p.
                const float tr = wr * q[0] - wi * q[1];
                const float ti = wr * q[1] + wi * q[0];
                q[0] = p[0] - tr;
                q[1] = p[1] - ti;
                p[0] += tr;
                p[1] += ti;
            }
        }
    }
}

}  // namespace

int RealFft(std::span<float> data, int log2N) {
    VOX_REFUSE_IF(!fft_size_ok(data, log2N));
    const float* tw = tarvoice_tables().twiddle;
    const unsigned n = 1u << log2N, m = n / 2, stride = 512 / n;
    float* z = data.data();
    // The n real samples are taken as m complex points, even samples as real and odd ones as
    // imaginary parts. A half-size transform then suffices, and the loop below separates the two
    // halves.
    complex_fft(z, m, -1, tw);
    // Bins 0 and N/2 are purely real: the sum and the difference of the even and odd totals.
    const float r0 = z[0], i0 = z[1];
    z[0] = r0 + i0;
    z[1] = 0.0f;
    z[n] = r0 - i0;
    z[n + 1] = 0.0f;
    // Bins k and m - k are read together and then both overwritten. At k = m / 2 they are the same
    // bin, and the two writes agree.
    for (unsigned k = 1; k <= m / 2; ++k) {
        const unsigned k2 = m - k;
        const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * k2], bi = z[2 * k2 + 1];
        // Even and odd halves: Ze = (Z[k] + conj Z[m-k]) / 2, Zo = (Z[k] - conj Z[m-k]) / 2i.
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
        auto [c, s] = circle(tw, k * stride);
        // W^k Zo with W = exp(-2 pi i / n).
        const float wr = c * orr + s * oi, wi = c * oi - s * orr;
        z[2 * k] = er + wr;
        z[2 * k + 1] = ei + wi;
        z[2 * k2] = er - wr;
        z[2 * k2 + 1] = -(ei - wi);
    }
    return VOX_OK;
}

int RealInverseFft(std::span<float> data, int log2N, int flags) {
    VOX_REFUSE_IF(!fft_size_ok(data, log2N));
    const float* tw = tarvoice_tables().twiddle;
    const unsigned n = 1u << log2N, m = n / 2, stride = 512 / n;
    float* z = data.data();
    // The imaginary parts of bins 0 and N/2 are not read.
    const float x0 = z[0], xm = z[n];
    z[0] = x0 + xm;
    z[1] = x0 - xm;
    for (unsigned k = 1; k <= m / 2; ++k) {
        const unsigned k2 = m - k;
        const float ar = z[2 * k], ai = z[2 * k + 1], br = z[2 * k2], bi = z[2 * k2 + 1];
        // Ze = X[k] + conj X[m-k], Zo = (X[k] - conj X[m-k]) W^-k; Z[k] = Ze + i Zo and
        // Z[m-k] = conj Ze + i conj Zo.
        const float er = ar + br, ei = ai - bi;
        const float dr = ar - br, di = ai + bi;
        auto [c, s] = circle(tw, k * stride);
        const float orr = dr * c - di * s, oi = dr * s + di * c;
        z[2 * k] = er - oi;
        z[2 * k + 1] = ei + orr;
        z[2 * k2] = er + oi;
        z[2 * k2 + 1] = orr - ei;
    }
    complex_fft(z, m, 1, tw);
    if ((flags & VOX_IFFT_NO_SCALE) == 0) {
        // The folding above leaves out the halving that RealFft does, and the m-point transform
        // adds a gain of m, so the total gain is 2m = n.
        const float scale = 1.0f / float(n);
        for (unsigned i = 0; i < n; ++i) z[i] *= scale;
    }
    return VOX_OK;
}

int VoxFHTkrnl(std::span<const float> amps, std::span<const int32_t> phaseIdx, int count, std::span<float> out,
               int log2N, std::span<const float> weights, std::span<const float> sinTable,
               std::span<const float> cosTable) {
    // Keeping count below N/2 means the highest harmonic lands at most in bin N/2 - 1, so the N/2
    // bin stays zero.
    VOX_REFUSE_IF(!fft_size_ok(out, log2N) || count < 0 || count >= (1 << log2N) / 2 || amps.size() < size_t(count) ||
                  phaseIdx.size() < size_t(count) || weights.size() < size_t(count));
    const size_t n = (size_t(1) << log2N) + 2;
    for (size_t i = 0; i < n; ++i) out[i] = 0.0f;
    for (int j = 0; j < count; ++j) {
        const int32_t p = phaseIdx[size_t(j)];
        // Phase indices are tested one at a time, so a refusal here leaves out cleared and partly
        // filled.
        VOX_REFUSE_IF(p < 0 || size_t(p) >= sinTable.size() || size_t(p) >= cosTable.size());
        const float x = amps[size_t(j)] * weights[size_t(j)];
        // Harmonic j goes to bin j + 1 as x * (sin - i cos). The inverse adds the mirrored bin,
        // which makes 2x * sin(angle + phase).
        out[size_t(2 * j + 2)] = x * sinTable[size_t(p)];
        out[size_t(2 * j + 3)] = -x * cosTable[size_t(p)];
    }
    return RealInverseFft(out, log2N, VOX_IFFT_NO_SCALE);
}

int PolyCycleIntp(std::span<float> out, int n, std::span<float> table, int log2Len, float step, float phase,
                  float* phaseOut) {
    VOX_REFUSE_IF(log2Len < 0 || log2Len > kMaxCycleLog2 || n < 0 || out.size() < size_t(n) || phaseOut == nullptr);
    const uint32_t len = 1u << log2Len;
    VOX_REFUSE_IF(table.size() < size_t(len) + 4);
    const float start = float(len) * phase;
    const float stepScaled = step * 65536.0f;
    // The negated comparisons also refuse NaN.
    VOX_REFUSE_IF(!(std::fabs(start) < kMaxCycleStart) || !(std::fabs(stepScaled) < 2147483648.0f));
    // Skips the front guard so that cycle[-1] is valid. The guards are rewritten on every call, so
    // the caller's table is modified; the remainders below cover cycles of only one or two
    // samples.
    float* cycle = table.data() + 1;
    cycle[len] = cycle[0];
    cycle[len + 1] = cycle[1 % len];
    cycle[len + 2] = cycle[2 % len];
    cycle[-1] = cycle[len - 1];
    // The position has 16 fraction bits below log2Len index bits, so masking wraps it at the end
    // of the cycle.
    const uint32_t mask = (uint32_t(1) << (log2Len + 16)) - 1u;
    // A negative step turns into its two's complement, which under the mask walks backwards
    // through the cycle.
    const uint32_t stepFix = uint32_t(int32_t(stepScaled));
    uint32_t p = uint32_t(int32_t(start * 65536.0f)) & mask;
    const auto& weights = tarvoice_tables().PolyIntpTable;
    for (int k = 0; k < n; ++k) {
        // The top 6 fraction bits pick one of 64 weight rows. p = 0x28000 is sample 2 with row 32,
        // halfway to sample 3, and mixes samples 1 to 4.
        const float* w = weights[(p & 0xFFFFu) >> 10];
        const float* c = cycle + (p >> 16);
        float v = w[0] * c[-1];
        v += w[1] * c[0];
        v += w[2] * c[1];
        v += w[3] * c[2];
        out[size_t(k)] = v;
        p = (p + stepFix) & mask;
    }
    *phaseOut = float(p >> log2Len) * (1.0f / 65536.0f);
    return VOX_OK;
}

int OlAdd(std::span<const float> fadeOut, std::span<const float> fadeIn, int overlapLen, int frameLen,
          std::span<float> out) {
    VOX_REFUSE_IF(overlapLen < 0 || frameLen < overlapLen);
    // When the remainder is odd, the head gets the extra sample: a frame of 160 with overlap 41
    // has head 60 and tail 59. fadeIn is indexed from the start of the overlap, not of the frame.
    const int d = frameLen - overlapLen, tail = d / 2, head = d - tail;
    VOX_REFUSE_IF(fadeOut.size() < size_t(head + overlapLen) || fadeIn.size() < size_t(overlapLen + tail) ||
                  out.size() < size_t(frameLen));
    // Samples are added to what out already holds, here and in the loops below.
    for (int k = 0; k < head; ++k) out[size_t(k)] += fadeOut[size_t(k)];
    if (overlapLen > 0) {
        // The weights step by the float 1/overlapLen rather than being recomputed per sample.
        const float w = 1.0f / float(overlapLen);
        // The first overlap sample is pure fadeOut; the last still has about 1/overlapLen of it.
        float a = 1.0f, b = 0.0f;
        for (int k = 0; k < overlapLen; ++k) {
            out[size_t(head + k)] += fadeOut[size_t(head + k)] * a + fadeIn[size_t(k)] * b;
            a -= w;
            b += w;
        }
    }
    for (int k = 0; k < tail; ++k) out[size_t(head + overlapLen + k)] += fadeIn[size_t(overlapLen + k)];
    return VOX_OK;
}

int32_t NuRand(int32_t* seed) {
    // 16807 * s mod (2^31 - 1) in 32 bits: multiply the two 16-bit halves and fold the bits above
    // bit 30 back in, since 2^31 = 1 modulo the prime.
    const uint32_t s = uint32_t(*seed);
    // Each product of a 16-bit half stays within 32 bits. A seed of 1 yields 16807.
    uint32_t lo = 16807u * (s & 0xFFFFu);
    const uint32_t hi = 16807u * (s >> 16);
    lo += (hi & 0x7FFFu) << 16;
    lo += hi >> 15;
    // One subtraction is enough, because the folded sum is below twice the prime.
    if (lo > 0x7FFFFFFFu) lo -= 0x7FFFFFFFu;
    *seed = int32_t(lo);
    return *seed;
}

float DotProd(std::span<const float> a, std::span<const float> b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    float sum = 0.0f;
    for (size_t i = 0; i < n; ++i) sum += a[i] * b[i];
    return sum;
}

void ScaleVector(std::span<const float> in, float s, std::span<float> out) {
    const size_t n = in.size() < out.size() ? in.size() : out.size();
    // Each element depends only on its own input, so in and out may be the same span, as in
    // L2Scale.
    for (size_t i = 0; i < n; ++i) out[i] = in[i] * s;
}

void L2Scale(std::span<float> x, float energy) {
    const float e = DotProd(x, x);
    // Skipping a zero sum avoids a division by zero. For x = {3, 4} and energy 100 the factor is
    // sqrt(100 / 25) = 2, giving {6, 8}.
    if (e > 0.0f) ScaleVector(x, std::sqrt(energy / e), x);
}

int SpecIntLn(float pitchOld, float pitchNew, int nNew, std::span<const float> ampOld, std::span<float> ampNew,
              int nMax) {
    VOX_REFUSE_IF(!(pitchOld > 0.0f) || !(pitchNew > 0.0f) || nNew < 0 || nNew > nMax || ampNew.size() < size_t(nMax));
    int i = 0;
    if (pitchOld == pitchNew) {
        VOX_REFUSE_IF(ampOld.size() < size_t(nNew));
        for (; i < nNew; ++i) ampNew[size_t(i)] = ampOld[size_t(i)];
    } else {
        const float ratio = pitchOld / pitchNew;
        VOX_REFUSE_IF(!(ratio < kMaxPitchRatio) || ampOld.empty());
        // The ratio is held with 24 fraction bits, so new harmonic i sits at (i + 1) * r on the
        // old harmonic scale. A ratio of 0.5 gives positions 0.5, 1.0 and 1.5.
        const int64_t r = int64_t(ratio * 16777216.0f);
        // The old array must reach the last new harmonic's position.
        VOX_REFUSE_IF(nNew > 0 && uint64_t((int64_t(nNew) * r) >> 24) >= ampOld.size());
        int64_t g = r;
        // Below the first old harmonic the amplitude rises in a line from zero: at ratio 0.5 the
        // first two values are half of ampOld[0] and ampOld[0] itself.
        for (; g <= (int64_t(1) << 24) && i < nNew; ++i, g += r)
            ampNew[size_t(i)] = float(g) * (1.0f / 16777216.0f) * ampOld[0];
        for (; i < nNew; ++i, g += r) {
            // The position is above 1 here, so k is at least 1 and k - 1 stays in range. Position
            // 1.5 gives the mean of ampOld[0] and ampOld[1].
            const size_t k = size_t(g >> 24);
            const float t = float(g & 0xFFFFFF) * (1.0f / 16777216.0f);
            ampNew[size_t(i)] = (ampOld[k] - ampOld[k - 1]) * t + ampOld[k - 1];
        }
    }
    for (; i < nMax; ++i) ampNew[size_t(i)] = 0.0f;
    return VOX_OK;
}

int ScalarLUT(std::span<const float> table, int length, int index, float* value) {
    // A refused lookup leaves *value as it was.
    VOX_REFUSE_IF(value == nullptr || length < 1 || size_t(length) > table.size() || index < 0 || index >= length);
    *value = table[size_t(index)];
    return VOX_OK;
}

int VoxLspToAsEven(std::span<const float> lsf, int order, float scale, std::span<float> as) {
    VOX_REFUSE_IF(order < 2 || order > kMaxLspOrder || order % 2 != 0 || lsf.size() < size_t(order) ||
                  as.size() < size_t(order) + 1);
    // P collects the even-indexed frequencies and Q the odd ones; each is a product of quadratic
    // factors 1 - 2 cos(w) z^-1 + z^-2, then multiplied by (1 + z^-1) or (1 - z^-1).
    float p[kMaxLspOrder + 2] = {1.0f};
    float q[kMaxLspOrder + 2] = {1.0f};
    int degree = 0;
    // Each round multiplies one quadratic into both polynomials, so they share one degree, raised
    // only after both are done.
    for (int i = 0; i < order; i += 2) {
        for (int which = 0; which < 2; ++which) {
            float* poly = which == 0 ? p : q;
            const float c = -2.0f * std::cos(6.2831855f * scale * lsf[size_t(i + which)]);
            // Running downwards lets the product be formed in place, as the lower coefficients are
            // still the old ones. Starting from {1}, the first factor gives {1, c, 1}.
            for (int k = degree + 2; k >= 1; --k) {
                float v = poly[k] + c * poly[k - 1];
                if (k >= 2) v += poly[k - 2];
                poly[k] = v;
            }
        }
        degree += 2;
    }
    // Also runs downwards, for the same reason.
    for (int k = order + 1; k >= 1; --k) {
        p[k] = p[k] + p[k - 1];
        q[k] = q[k] - q[k - 1];
    }
    as[0] = 1.0f;
    // P is symmetric and Q antisymmetric, so one pair of coefficients yields two predictor values.
    // With order 10, k = 1 fills entries 1 and 10 and k = 5 fills 5 and 6.
    for (int k = 1; k <= order / 2; ++k) {
        as[size_t(k)] = (p[k] + q[k]) * 0.5f;
        as[size_t(order + 1 - k)] = (p[k] - q[k]) * 0.5f;
    }
    return VOX_OK;
}
