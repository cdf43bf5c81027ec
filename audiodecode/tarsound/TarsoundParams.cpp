// Tarsound parameter decoding, in single precision throughout.
#include "audiodecode/tarsound/TarsoundParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace tvx::audiodecode {

namespace {

// Turns the indices of one frame into spectral coefficients. vex_pn supplies the fine structure,
// dec_bark_env, dec_gain and dec_lpc_spectrum_inv supply factors for it, and dec_pitch supplies an
// additive part for long frames; denormalizer_spectrum combines them, and post_process clears
// coefficients. Arrays are laid out by channel, then block, then coefficient. The bark and LSP
// steps read memories in the decoder state and then overwrite them, so they must run once per
// frame and in frame order.
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kLspGap = 0.0001f;
// Indexed by kind in the order long, medium, short; the share of the previous band values mixed in
// when a block's flag is set.
constexpr float kBarkWeight[3] = {0.28f, 0.35f, 0.4f};
constexpr float kBarkFloor = 0.1f;
constexpr float kConcealedEnvelopeLimit = 500.0f;

// The shape codebooks of a kind: 0/1 long, 4/5 medium, 2/3 short.
constexpr int kFirstShape[3] = {0, 4, 2};

// Bit 6 of an index is the sign and the low six bits are the codebook row. The factor of one half
// makes the sum of two rows a signed average.
float half_sign(int32_t index) { return (index & 0x40) ? -0.5f : 0.5f; }

}  // namespace

// Expands a companded value: 0 stays 0, the limit maps to itself, and values between are pushed
// towards 0. With limit 100 and mu 100, x = 50 gives 100 * (101^0.5 - 1) / 100, about 9.05. mu
// must not be zero, as it is the divisor.
float mulawinv(float x, float limit, float mu) {
    x = std::clamp(x, -limit, limit);
    const float sign = x < 0.0f ? -1.0f : 1.0f;
    return sign * limit * (std::pow(1.0f + mu, std::fabs(x) / limit) - 1.0f) / mu;
}

// Each vector is the sum of one signed row from each of two codebooks, scattered over the spectrum
// by the interleave table. flat is not cleared here, so a position missing from the table would
// keep its old content.
void vex_pn(const TwFrameParams* p, float* flat, const TwDecoderState& s) {
    const int kind = p->kind;
    const TwVectorGeometry& g = s.geometry[kind];
    const float* A = s.shape[kFirstShape[kind]].data();
    const float* B = s.shape[kFirstShape[kind] + 1].data();
    const int R = g.rowLength;
    // Medium and short positions address block (a mod K), coefficient (a / K); long ones channel
    // (a mod C), coefficient (a / C): both are (a mod K) * L + a / K with K blocks of length L.
    const int K = s.channels * s.blocks(kind);
    const int L = s.block_length(kind);
    for (int i = 0; i < g.vectors; ++i) {
        const int32_t u = p->vqFirst[i], v = p->vqSecond[i];
        const float* a = A + (u & 63) * R;
        const float* b = B + (v & 63) * R;
        const float sa = half_sign(u), sb = half_sign(v);
        const int32_t* map = g.interleave.data() + g.start[size_t(i)];
        for (int l = 0; l < g.length[size_t(i)]; ++l) {
            const int pos = map[l];
            // With K = 4 and L = 128, position 9 is coefficient 2 of block 1, so it lands at 1 *
            // 128 + 2 = 130.
            flat[(pos % K) * L + pos / K] = sa * a[l] + sb * b[l];
        }
    }
}

void dec_bark_env(const int32_t* indices, const int32_t* flags, int kind, float* bark, TwDecoderState* s) {
    const int C = s->channels, B = s->blocks(kind), L = s->block_length(kind);
    const int K = s->bandCount[kind], f = s->envFields[kind], V = s->envVectorLength[kind];
    const int rows = 1 << s->envBits[kind];
    const float* book = s->envelope[kind].data();
    const int16_t* ends = s->bands[kind].data();
    const float w = kBarkWeight[kind];
    float band[kTarsoundMaxBands];
    for (int c = 0; c < C; ++c) {
        // One memory per channel and kind, shared by the blocks: block b is smoothed with block b
        // - 1, and the first block with the last one decoded earlier for this kind.
        float* memory = s->barkMemory[kind].data() + c * K;
        for (int b = 0; b < B; ++b) {
            const int block = c * B + b;
            for (int k = 0; k < f; ++k) {
                const float* row = book + (indices[block * f + k] & (rows - 1)) * V;
                // The fields interleave: with f = 3, field 1 supplies bands 1, 4, 7 and so on.
                // Together the f * V values must cover all K bands and fit in band.
                for (int m = 0; m < V; ++m) band[k + f * m] = row[m];
            }
            const float lambda = flags[block] == 1 ? w : 0.0f;
            float* out = bark + block * L;
            int from = 0;
            for (int m = 0; m < K; ++m) {
                // The codebook holds deviations from 1. For a flagged long block, a band of 0.5
                // after a memory of 1.0 gives 0.72 * 0.5 + 0.28 * 1.0 + 1 = 1.64.
                float e = (1.0f - lambda) * band[m] + lambda * memory[m] + 1.0f;
                // Written as a negated comparison so that a NaN also ends up at the floor.
                if (!(e > kBarkFloor)) e = kBarkFloor;
                for (int j = from; j < ends[m]; ++j) out[j] = e;
                from = ends[m];
            }
            // The unsmoothed values are stored, so a band's influence reaches one block ahead and
            // does not build up.
            std::memcpy(memory, band, sizeof(float) * size_t(K));
        }
    }
}

// The half added to an index picks the middle of its quantizer step. The top index then lies past
// the limit and is clamped by mulawinv: with 128 levels, 127.5 becomes 127.
void dec_gain(const int32_t* indices, int kind, float* gains, int channels, const TwDecoderState& s) {
    const float G = float(s.gainLevels - 1), H = float(s.subGainLevels - 1);
    const float mu = s.mode->fGainMu;
    if (kind == TW_LONG) {
        for (int c = 0; c < channels; ++c)
            gains[c] = mulawinv(float(indices[c]) + 0.5f, G, mu) * s.gainStep / 1024.0f;
        return;
    }
    const int B = s.blocks(kind);
    for (int c = 0; c < channels; ++c) {
        // Each channel has B + 1 indices: an overall gain, then one sub-gain per block that scales
        // it. The divisor is 1024 squared because two step sizes are multiplied in.
        const int32_t* idx = indices + c * (B + 1);
        const float base = mulawinv(float(idx[0]) + 0.5f, G, mu) * s.gainStep * s.subGainStep / 1048576.0f;
        for (int b = 0; b < B; ++b) gains[c * B + b] = base * mulawinv(float(idx[1 + b]) + 0.5f, H, mu);
    }
}

// A single upward pass that also repairs crossed pairs, since d is then negative. With gap 0.0001,
// the pair 0.3, 0.2 becomes 0.24995, 0.25005; the pair's sum is unchanged.
void CheckLsp(float* lsp, int order, float gap) {
    for (int j = 1; j < order; ++j) {
        const float d = lsp[j] - lsp[j - 1];
        if (d < gap) {
            const float half = (gap - d) * 0.5f;
            lsp[j - 1] -= half;
            lsp[j] += half;
        }
    }
}

void lsp_decw(const int32_t* idx, int channel, float* lsp, TwDecoderState* s) {
    TwLspDecoder& d = s->lsp;
    const int P = d.order;
    const int f = idx[0] & 1;
    // The modulo keeps each index inside its part of the table. Second-stage rows follow the
    // firstRows first-stage rows.
    const float* first = d.rows.data() + (idx[1] % d.firstRows) * kTarsoundLspStride;
    float x[kTarsoundLspStride];
    for (int i = 0; i < 3; ++i) {
        // The order is split into three ranges; each takes its refinement from its own
        // second-stage row on top of the shared first-stage row.
        const float* second = d.rows.data() + (d.firstRows + idx[2 + i] % d.secondRows) * kTarsoundLspStride;
        for (int j = d.split[i]; j < d.split[i + 1]; ++j) x[j] = first[j] + second[j];
    }
    CheckLsp(x, P, kLspGap);
    float* old = s->lspResidual[channel];
    float* prev = d.prevLsp[channel];
    const float* alpha = d.predictor[f];
    if (d.switchOn == 1 && s->concealCount == 0) {
        // The prediction uses the previous frame's residual, not its output, so an error in one
        // frame does not feed on itself.
        for (int j = 0; j < P; ++j) lsp[j] = x[j] * (1.0f - alpha[j]) + alpha[j] * old[j];
    } else if (d.switchOn == 1) {
        const float k = float(s->concealCount);
        for (int j = 0; j < P; ++j) {
            // After concealment the stored residual no longer matches the last output. The
            // quotient below solves the prediction formula backwards for the residual that would
            // have given prev, and dividing alpha by the count weakens prediction as the count
            // grows: 0.4 becomes 0.2 at a count of 2.
            const float o = alpha[j] / k;
            lsp[j] = x[j] * (1.0f - o) + o * (prev[j] - o * old[j]) / (1.0f - o);
        }
    } else {
        for (int j = 0; j < P; ++j) lsp[j] = x[j];
    }
    // Saved only now because the prediction above needs the old values. prev is saved after the
    // final spacing so that it matches what the caller receives.
    std::memcpy(old, x, sizeof(float) * size_t(P));
    CheckLsp(lsp, P, kLspGap);
    std::memcpy(prev, lsp, sizeof(float) * size_t(P));
}

namespace {

// The even and odd coefficients form two separate products. For order 2 with c = {1, -1} and x =
// 0.5, e is 0 and o is 2, so the result is 4 * 0.5 = 2 and weight returns 0.5. Two neighbouring
// LSPs close together make both products small nearby, which gives the envelope a peak there.
float denominator(const float* c, int order, float x) {
    float e = 1.0f, o = 1.0f;
    const float x2 = 2.0f * x;
    for (int k = 0; k < order; k += 2) e *= x2 - c[k];
    for (int k = 1; k < order; k += 2) o *= x2 - c[k];
    return e * e * (1.0f + x) + o * o * (1.0f - x);
}

}  // namespace

float weight(const float* c, int order, float x) { return 1.0f / denominator(c, order, x); }

namespace {

// Converts the LSPs to 2 cos once, so that each evaluated bin costs one cosine and the products.
// Bins are taken at their centres, (j + 0.5) * pi / length.
struct Envelope {
    float c[kTarsoundLspStride];
    int order;
    int length;
    Envelope(const float* lsp, int p, int l) : order(p), length(l) {
        for (int k = 0; k < p; ++k) c[k] = 2.0f * std::cos(lsp[k]);
    }
    float at(int j) const { return weight(c, order, std::cos(kPi * (float(j) + 0.5f) / float(length))); }
};

// Fills only the bins strictly between the two ends, which must already hold their values.
void linear(float* v, int from, int step) {
    const float a = v[from], b = v[from + step];
    for (int m = 1; m < step; ++m) {
        const float t = float(m) / float(step);
        v[from + m] = a * (1.0f - t) + b * t;
    }
}

// True when j stands out above its neighbours and the right one is the lower, which puts the real
// maximum in the segment before j. With 9.8, 10, 9.6 the sum 19.4 is below 19.5 and the test
// holds; with the sides swapped it fails. Both neighbours must already be computed.
bool peak(const float* v, int j, int d) { return v[j + d] + v[j - d] < 1.95f * v[j] && v[j + d] < v[j - d]; }

// The segment i - step .. i: linear, or, where i is a peak, exact at its midpoint and linear in
// halves on either side.
void segment(float* v, const Envelope& env, int i, int step) {
    if (peak(v, i, step)) {
        v[i - step / 2] = env.at(i - step / 2);
        linear(v, i - step, step / 2);
        linear(v, i - step / 2, step / 2);
    } else {
        linear(v, i - step, step);
    }
}

}  // namespace

// Evaluates the envelope exactly at every 8th bin of the lower half and every 16th of the upper,
// then interpolates. For L = 1024 that is 64 + 32 evaluations, plus one for each peak. All anchors
// are set before any segment is filled, because the peak test looks one anchor ahead.
void lsptowd(const float* lsp, int order, int L, float* v) {
    const Envelope env(lsp, order, L);
    const int half = L / 2;
    for (int j = 0; j < half; j += 8) v[j] = env.at(j);
    for (int i = half; i < L; i += 16) v[i] = env.at(i);
    // Segments j - 8 .. j; the last one, ending at the upper half's first bin, is always linear.
    for (int j = 8; j <= half - 8; j += 8) segment(v, env, j, 8);
    linear(v, half - 8, 8);
    for (int i = half + 16; i <= L - 32; i += 16) segment(v, env, i, 16);
    // No anchor follows L - 16, so the peak test cannot be made here; the bins after that anchor
    // repeat its value.
    linear(v, L - 32, 16);
    for (int j = L - 15; j < L; ++j) v[j] = v[L - 16];
}

// The same scheme as lsptowd on a finer grid: anchors every 2 bins in the lower half and every 4
// in the upper.
void lsptowmd(const float* lsp, int order, int L, float* v) {
    const Envelope env(lsp, order, L);
    const int half = L / 2;
    for (int j = 0; j < half; j += 2) v[j] = env.at(j);
    for (int i = half; i < L; i += 4) v[i] = env.at(i);
    for (int j = 2; j <= half - 2; j += 2)
        v[j - 1] = peak(v, j, 2) ? env.at(j - 1) : (v[j - 2] + v[j]) * 0.5f;
    // The anchor spacing changes at half, so this bin is averaged without a peak test.
    v[half - 1] = (v[half - 2] + v[half]) * 0.5f;
    for (int i = half + 4; i <= L - 8; i += 4) {
        if (peak(v, i, 4)) {
            // The exact midpoint has to come first, since the two bins beside it are averaged from
            // it.
            v[i - 2] = env.at(i - 2);
            v[i - 3] = (v[i - 4] + v[i - 2]) * 0.5f;
            v[i - 1] = (v[i - 2] + v[i]) * 0.5f;
        } else {
            linear(v, i - 4, 4);
        }
    }
    linear(v, L - 8, 4);
    for (int j = L - 3; j < L; ++j) v[j] = v[L - 4];
}

// Evaluates every bin exactly. Bin L - 1 - j lies at pi minus the angle of bin j, so one cosine
// serves both.
void lsptowtm(const float* lsp, int order, int L, float* v) {
    float c[kTarsoundLspStride];
    for (int k = 0; k < order; ++k) c[k] = 2.0f * std::cos(lsp[k]);
    const int half = L / 2;
    for (int j = 0; j < half; ++j) {
        const float x = std::cos(kPi * (float(j) + 0.5f) / float(L));
        v[j] = denominator(c, order, x);
        // The mirrored bin sits at -x.
        v[L - 1 - j] = denominator(c, order, -x);
    }
    for (int j = 0; j < L; ++j) v[j] = 1.0f / v[j];
}

// One value over the limit flattens the whole envelope rather than being clipped on its own.
void max_inv_lpc_spec(float* env, int length) {
    bool high = false;
    for (int j = 0; j < length; ++j) high = high || env[j] > kConcealedEnvelopeLimit;
    if (high)
        for (int j = 0; j < length; ++j) env[j] = 1.0f;
}

bool dec_lpc_spectrum_inv(const int32_t (*indices)[kTarsoundLspFields], int kind, float* lpc, TwDecoderState* s) {
    const int L = s->block_length(kind);
    // Counts decoded frames; prediction runs from the second one on.
    if (s->lsp.switchOn < 1) ++s->lsp.switchOn;
    for (int c = 0; c < s->channels; ++c) {
        float lsp[kTarsoundLspStride];
        lsp_decw(indices[c], c, lsp, s);
        float* out = lpc + c * L;
        if (kind == TW_LONG) {
            lsptowd(lsp, s->lsp.order, L, out);
            if (s->concealCount != 0) max_inv_lpc_spec(out, L);
        } else if (kind == TW_MEDIUM) {
            lsptowmd(lsp, s->lsp.order, L, out);
        } else {
            lsptowtm(lsp, s->lsp.order, L, out);
        }
    }
    return true;
}

// Works like vex_pn, but both codebooks share one array, the second starting at row 64. With two
// channels, position 5 is entry 2 of channel 1.
void dec_pit_seq(const TwFrameParams* p, float* vectors, const TwDecoderState& s) {
    const TwVectorGeometry& g = s.pitch;
    const int C = s.channels, V = s.mode->chPitchVectorLength, R = g.rowLength;
    const float* book = s.pitchBook.data();
    for (int i = 0; i < g.vectors; ++i) {
        const int32_t u = p->pitchFirst[i], v = p->pitchSecond[i];
        const float* a = book + (u & 63) * R;
        const float* b = book + (64 + (v & 63)) * R;
        const float sa = half_sign(u), sb = half_sign(v);
        const int32_t* map = g.interleave.data() + g.start[size_t(i)];
        for (int l = 0; l < g.length[size_t(i)]; ++l) {
            const int pos = map[l];
            vectors[(pos % C) * V + pos / C] = sa * a[l] + sb * b[l];
        }
    }
}

namespace {

// Rounds to the nearest 1/400 for non-negative x: 12.801 gives int(5120.9) / 400 = 12.8.
float round400(float x) { return float(int(x * 400.0f + 0.5f)) / 400.0f; }

}  // namespace

// Spreads the lag indices evenly from a lowest spacing to about six times that. With N = 512 and
// rateClass 8, lag 0 gives 12.8 and the highest lag gives 76.8.
float extend_pitch_spacing(int lag, const TwDecoderState& s) {
    const float h = float(s.N) * 0.2f / float(s.rateClass);
    const float lo = round400(h);
    const float hi = round400(6.0f * h);
    const float levels = float((1 << s.mode->chPitchLagBits) - 1);
    return round400(lo + (hi - lo) * float(lag) / levels);
}

// Wider spacing gives wider harmonics, and the result is at least 1. With V = 20, rateClass 8,
// spacing 40 and N = 512, 20 * 2 * 40 / 512 = 3.125 gives 3.
int extend_pitch_width(float spacing, const TwDecoderState& s) {
    const float rho = s.rateClass == 8 ? 2.0f : s.rateClass == 11 ? 3.0f : 4.0f;
    const int w = int(float(s.mode->chPitchVectorLength) * rho * spacing / float(s.N));
    return std::max(w, 1);
}

void extend_pitch(const float* values, float spacing, float* out, const TwDecoderState& s) {
    const int N = s.N, V = s.mode->chPitchVectorLength;
    const int w = extend_pitch_width(spacing, s);
    std::fill(out, out + N, 0.0f);
    int next = 0;
    // The lowest bins take the upper part of a harmonic centred at 0. With w = 3 and spacing 12.8,
    // bin 0 takes value 0, bins 12 to 14 values 1 to 3, and bins 25 to 27 values 4 to 6.
    for (; next < w / 2 && next < V; ++next) out[next] = values[next];
    for (int k = 1; k <= V && next < V; ++k) {
        const int centre = int(spacing * float(k) + 0.5f);
        // next advances even when j falls outside the spectrum, so the later values keep their
        // places.
        for (int j = centre - w / 2; j <= centre + (w - 1) / 2 && next < V; ++j, ++next)
            if (j >= 0 && j < N) out[j] = values[next];
    }
}

float dec_pgain(int index, const TwDecoderState& s) {
    return mulawinv((float(index) + 0.5f) * s.pitchGainStep, 25000.0f, float(s.mode->chPitchGainMu));
}

bool dec_pitch(const TwFrameParams* p, int kind, float* pitch, TwDecoderState* s) {
    const int C = s->channels, N = s->N, V = s->mode->chPitchVectorLength;
    // Cleared for every kind, because denormalizer_spectrum adds this array whether or not the
    // frame has pitch.
    std::fill(pitch, pitch + C * N, 0.0f);
    if (kind != TW_LONG || s->pitch.vectors == 0) return true;
    // Scratch for all channels at once, since the interleave table can spread one vector over
    // several channels.
    ArenaArray<float> vectors(s->arena, size_t(C * V));
    if (!vectors) return false;
    dec_pit_seq(p, vectors.get(), *s);
    for (int c = 0; c < C; ++c) {
        float* out = pitch + c * N;
        extend_pitch(vectors.get() + c * V, extend_pitch_spacing(p->pitchLag[c], *s), out, *s);
        const float g = dec_pgain(p->pitchGain[c], *s);
        for (int j = 0; j < N; ++j) out[j] *= g;
    }
    return true;
}

void denormalizer_spectrum(int kind, float* spectrum, const float* gains, const float* pitch, const float* bark,
                           const float* lpc, const TwDecoderState& s) {
    const int C = s.channels, B = s.blocks(kind), L = s.block_length(kind);
    for (int c = 0; c < C; ++c)
        for (int b = 0; b < B; ++b) {
            const float g = gains[c * B + b];
            float* x = spectrum + (c * B + b) * L;
            const float* e = bark + (c * B + b) * L;
            const float* q = pitch + c * s.N;
            const float* w = lpc + c * L;
            // The pitch part skips the gain and bark factors but is shaped by the LPC envelope.
            // With g = 2, x = 0.5, e = 1.2, q = 0.3 and w = 2 the result is (1.2 + 0.3) * 2 = 3.
            // The blocks of a channel share one LPC envelope.
            for (int j = 0; j < L; ++j) x[j] = (g * x[j] * e[j] + q[j]) * w[j];
        }
}

// A higher level keeps less: for length 1024, level 1 keeps 716 and level 3 keeps 307.
int cutoff_keep(int length, int level) {
    const float factor = 0.9f - 0.2f * float(level);
    return int(float(length) * factor);
}

bool cutoff(float* block, int L, int keep, VoxStack* arena) {
    // Coefficient 1 is left out of the ranking, so it always survives and uses one of the keep
    // places. With L = 1024 and keep = 716, 308 of the 1023 ranked are cleared. keep must be at
    // least 1, or more would be cleared than are ranked.
    const int ranked = L - 1;
    const int clear = L - keep;
    if (clear <= 0) return true;
    ArenaArray<int32_t> order(arena, size_t(ranked));
    if (!order) return false;
    order[0] = 0;
    for (int j = 2; j < L; ++j) order[size_t(j - 1)] = j;
    // Ascending rank: by magnitude (NaN counting as the largest), then by index, coefficient 0
    // above every equal magnitude.
    auto magnitude = [block](int32_t j) {
        const float m = std::fabs(block[j]);
        // A raw NaN would compare false both ways and break the strict ordering that nth_element
        // requires.
        return std::isnan(m) ? INFINITY : m;
    };
    auto below = [&](int32_t a, int32_t b) {
        const float ma = magnitude(a), mb = magnitude(b);
        if (ma != mb) return ma < mb;
        const int32_t ka = a == 0 ? L : a, kb = b == 0 ? L : b;
        return ka < kb;
    };
    int32_t* first = order.get();
    // Only the set of the smallest matters, not its order, so a full sort is not needed. Breaking
    // ties by index makes that set unique.
    std::nth_element(first, first + (clear - 1), first + ranked, below);
    for (int i = 0; i < clear; ++i) block[first[i]] = 0.0f;
    return true;
}

bool post_process(int level, int kind, float* spectrum, TwDecoderState* s) {
    const int C = s->channels, B = s->blocks(kind), L = s->block_length(kind);
    // Coefficients beyond the coded width are cleared; the width is the block length in every mode.
    for (int blk = 0; blk < C * B; ++blk)
        std::fill(spectrum + blk * L + s->codedWidth[kind], spectrum + (blk + 1) * L, 0.0f);
    // Short blocks and level 0 stop here, with only the width limit applied.
    if (level == 0 || kind == TW_SHORT) return true;
    const int keep = cutoff_keep(L, level);
    for (int blk = 0; blk < C * B; ++blk)
        if (!cutoff(spectrum + blk * L, L, keep, s->arena)) return false;
    return true;
}

}  // namespace tvx::audiodecode
