// Tarsound synthesis and concealment.
#include "audiodecode/tarsound/TarsoundSynth.h"

#include "audiodecode/tarsound/TarsoundParams.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tvx::audiodecode {

namespace {

// Turns frame parameters into samples, or invents samples when frames are lost. For a received
// frame tf_decoder fills a spectrum, tf_proc_spectrum_d shapes it, and tf_freq2time transforms,
// windows and overlap-adds it; frtobuf then makes interleaved PCM. When lostCount is 1 or more,
// sas or fillup writes the output instead. The paths meet in the state's overlap buffer:
// concealment leaves it unwindowed, and a non-zero concealCount tells the next received frame to
// fold it into the usual form first. The scale is 1/sqrt(2), which undoes the sum and difference
// coding without raising the power.
constexpr float kStereoScale = 0.70710677f;
constexpr int kMaxConcealCount = 1 << 20;  // far beyond silence; keeps the counter finite

// The lengths are the only key: anything other than N or the medium length gets the short window,
// which has shortLength / 2 values.
const float* window_of(const TwDecoderState& s, int len) {
    return len == s.N ? s.winLong.data() : len == s.mediumLength ? s.winMedium.data() : s.winShort.data();
}

}  // namespace

// The fall of one block must equal the rise of the next, or their aliasing does not cancel. With N
// = 512 and short length 64, type 1 rises over 512 and falls over 32, ready for type 2, which
// rises over 32.
TwWindowShape tw_window_shape(int t, const TwDecoderState& s) {
    const int N = s.N, m = s.mediumLength, h = s.shortLength / 2;
    switch (t) {
    case 1: return {N, h, N};
    case 2: return {h, h, s.shortLength};
    case 3: return {h, N, N};
    case 4: return {h, m, m};
    case 5: return {m, N, N};
    case 6: return {N, m, N};
    case 7: return {m, h, m};
    case 8: return {m, m, m};
    default: return {N, N, N};
    }
}

// The groups follow the rising lengths in tw_window_shape: types 2, 3 and 4 rise over h, types 5,
// 7 and 8 over the medium length. A change in one function needs the same change in the other.
const float* tw_rising_window(int t, const TwDecoderState& s) {
    if (t == 2 || t == 3 || t == 4) return s.transShort.data();
    if (t == 5 || t == 7 || t == 8) return s.transMedium.data();
    return s.winLong.data();
}

// Grouped by the falling lengths of tw_window_shape, yet the array returned is in rising form: sas
// uses it directly to rise against the previous frame's fall.
const float* tw_falling_window(int t, const TwDecoderState& s) {
    if (t == 1 || t == 2 || t == 7) return s.transShort.data();
    if (t == 4 || t == 6 || t == 8) return s.transMedium.data();
    return s.winLong.data();
}

// Here y must have room for two block lengths, while the input holds one.
bool imdct_m(const float* X, float* y, int kind, TwDecoderState* s) {
    const int M = s->block_length(kind);
    const int H = M / 2;
    ArenaArray<float> z(s->arena, size_t(M));
    ArenaArray<float> u(s->arena, size_t(M));
    // Either request can be refused on its own; ArenaArray gives back only what it obtained, so an
    // early return keeps the arena in order.
    if (!z || !u) return false;
    const float* tw = s->imdctTwiddle[kind].data();
    // DCT-IV of the coefficients by a complex transform of M/2 points between two rotations.
    for (int j = 0; j < H; ++j) {
        // Pairs even coefficients from the front with odd ones from the back, so M real values
        // fill M/2 complex points.
        const float a = X[2 * j], b = X[M - 1 - 2 * j];
        const float c = tw[2 * j], sn = tw[2 * j + 1];
        z[size_t(2 * j)] = a * c + b * sn;
        z[size_t(2 * j + 1)] = b * c - a * sn;
    }
    fft_complex(*s->fft[kind], z.get(), NSP_Forw | NSP_NoScale);
    for (int m = 0; m < H; ++m) {
        const float a = z[size_t(2 * m)], b = z[size_t(2 * m + 1)];
        const float c = tw[2 * m], sn = tw[2 * m + 1];
        u[size_t(2 * m)] = a * c + b * sn;
        // Undoes that pairing: for M = 4 the loop writes positions 0 and 3, then 2 and 1.
        u[size_t(M - 1 - 2 * m)] = -(b * c - a * sn);
    }
    // The IMDCT is the DCT-IV shifted by M/2 and extended with its odd and even symmetries.
    const float scale = std::sqrt(2.0f / float(M));
    // For M = 4 the eight outputs are u2, u3, -u3, -u2, -u1, -u0, -u0, -u1: the first half is
    // antisymmetric and the second symmetric. This is the aliasing that overlap-add cancels.
    for (int n = 0; n < H; ++n) y[n] = scale * u[size_t(n + H)];
    for (int n = H; n < 3 * H; ++n) y[n] = -scale * u[size_t(3 * H - 1 - n)];
    for (int n = 3 * H; n < 2 * M; ++n) y[n] = -scale * u[size_t(n - 3 * H)];
    return true;
}

// A rise shorter than the block sits in its middle. For type 2 with a 64-sample block, 16 samples
// come from the overlap alone, 32 are cross-faded and 16 are the new block plus overlap. All
// outputs are formed before the overlap is rewritten, so out and overlap must not share memory.
void imdctwd(const float* y, float* out, float* overlap, int windowType, const TwDecoderState& s) {
    const TwWindowShape w = tw_window_shape(windowType, s);
    const int c = w.block, e = c / 2;
    const float* rise = window_of(s, w.rising);
    const float* fall = window_of(s, w.falling);
    const int z = e - w.rising / 2;
    for (int k = 0; k < z; ++k) out[k] = overlap[k];
    for (int k = 0; k < w.rising; ++k) out[z + k] = y[z + k] * rise[k] + overlap[z + k];
    for (int k = z + w.rising; k < c; ++k) out[k] = y[k] + overlap[k];
    const int h = e - w.falling / 2;
    for (int k = 0; k < h; ++k) overlap[k] = y[c + k];
    // The falling side is the rising window read backwards.
    for (int k = 0; k < w.falling; ++k) overlap[h + k] = y[c + h + k] * fall[w.falling - 1 - k];
    for (int k = h + w.falling; k < c; ++k) overlap[k] = 0.0f;
}

bool tf_freq2time(const float* spectrum, int type, int kind, float* output, TwDecoderState* s) {
    const int N = s->N, C = s->channels;
    // After concealment the overlap holds plain samples, not the windowed, aliased half that
    // imdct_m would have left. Windowing, adding mirrored pairs and windowing again gives it the
    // same symmetric form, so the new frame's aliasing has something to cancel.
    if (s->concealCount != 0) {
        // Re-fold the extrapolated tail so that it fits this frame's rising window.
        const float* W = tw_rising_window(type, *s);
        for (int c = 0; c < C; ++c) {
            float* r = s->overlap.data() + c * N;
            for (int k = 0; k < N; ++k) r[k] *= W[N - 1 - k];
            for (int j = 0; j < N / 2; ++j) {
                const float sum = r[j] + r[N - 1 - j];
                r[j] = sum;
                r[N - 1 - j] = sum;
            }
            for (int k = 0; k < N; ++k) r[k] *= W[N - 1 - k];
        }
        s->concealCount = 0;
    }
    // Kept for sas, which needs to know how this frame falls if the next one is lost.
    s->prevType = type;
    ArenaArray<float> y(s->arena, size_t(2 * N));
    if (!y) return false;
    if (kind == TW_LONG) {
        for (int c = 0; c < C; ++c) {
            if (!imdct_m(spectrum + c * N, y.get(), TW_LONG, s)) return false;
            imdctwd(y.get(), output + c * N, s->overlap.data() + c * N, type, *s);
        }
        return true;
    }
    const int L = s->block_length(kind), B = s->blocks(kind);
    // Centres the blocks' overlap in the frame: N = 512 and L = 64 give f = 224, and f + L + f is
    // again 512.
    const int f = (N - L) / 2;
    // Each channel is synthesised in scratch of its own: the last block runs f samples past the
    // frame end, and those become the head of the overlap.
    ArenaArray<float> synth(s->arena, size_t(N + f));
    if (!synth) return false;
    for (int c = 0; c < C; ++c) {
        float* overlap = s->overlap.data() + c * N;
        // The first f samples lie before the first block and come straight from the previous
        // frame's overlap.
        std::memcpy(synth.get(), overlap, sizeof(float) * size_t(f));
        for (int b = 0; b < B; ++b) {
            // Inner medium blocks rise and fall over the medium length. Only the first block of a
            // type 4 frame and the last of a type 7 frame have a short side facing a neighbouring
            // frame.
            int wt = kind == TW_SHORT ? 2 : 8;
            if (kind == TW_MEDIUM && b == 0 && type == 4) wt = 4;
            if (kind == TW_MEDIUM && b == B - 1 && type == 7) wt = 7;
            if (!imdct_m(spectrum + (c * B + b) * L, y.get(), kind, s)) return false;
            // The region at overlap + f is passed from block to block, and the last block's tail
            // stays there for the next frame.
            imdctwd(y.get(), synth.get() + f + b * L, overlap + f, wt, *s);
        }
        std::memcpy(output + c * N, synth.get(), sizeof(float) * size_t(N));
        std::memcpy(overlap, synth.get() + N, sizeof(float) * size_t(f));
        std::fill(overlap + f + L, overlap + N, 0.0f);
    }
    return true;
}

// Expects the spectrum already filled by vex_pn and changes it in place. The side information is
// decoded into scratch first, because denormalizer_spectrum takes all of it together.
bool tf_proc_spectrum_d(const TwFrameParams* p, float* spectrum, TwDecoderState* s) {
    const int kind = p->kind, C = s->channels, N = s->N;
    ArenaArray<float> pitch(s->arena, size_t(C * N));
    ArenaArray<float> bark(s->arena, size_t(C * N));
    ArenaArray<float> gains(s->arena, size_t(C * s->S));
    ArenaArray<float> lpc(s->arena, size_t(C * s->block_length(kind)));
    if (!pitch || !bark || !gains || !lpc) return false;
    if (!dec_pitch(p, kind, pitch.get(), s)) return false;
    dec_bark_env(p->envelope, p->envelopeFlag, kind, bark.get(), s);
    dec_gain(p->gain, kind, gains.get(), C, *s);
    if (!dec_lpc_spectrum_inv(p->lsp, kind, lpc.get(), s)) return false;
    denormalizer_spectrum(kind, spectrum, gains.get(), pitch.get(), bark.get(), lpc.get(), *s);
    return post_process(p->cutoff, kind, spectrum, s);
}

// Reads the previous frame from output before overwriting it, so the caller must pass the buffer
// that still holds that frame.
bool sas(float* output, TwDecoderState* s) {
    const int N = s->N, C = s->channels, K = s->hannLength, f = (K - 1) / 2;
    const float* W = tw_falling_window(s->prevType, *s);
    ArenaArray<float> buf(s->arena, size_t(N + 2));
    ArenaArray<uint8_t> isPeak(s->arena, size_t(N / 2 + 1));
    if (!buf || !isPeak) return false;
    float g = 0.0f;
    for (int c = 0; c < C; ++c) {
        float* out = output + c * N;
        float* overlap = s->overlap.data() + c * N;
        float* b = buf.get();
        std::fill(b, b + N + 2, 0.0f);
        // Windowed samples f .. 2f at 0 .. f; samples 0 .. f - 1 at N - f .. N - 1.
        for (int i = 0; i <= f; ++i) b[i] = overlap[i] * s->hann[size_t(f + i)];
        for (int i = 0; i < f; ++i) b[N - f + i] = out[N - f + i] * s->hann[size_t(i)];
        fft_real_forward(*s->fft[TW_LONG], b, NSP_Forw);
        // The first channel alone chooses the peaks and the gain, and further channels reuse both.
        if (c == 0) {
            auto power = [b](int k) { return b[2 * k] * b[2 * k] + b[2 * k + 1] * b[2 * k + 1]; };
            int peaks = 0;
            for (int k = 0; k <= N / 2; ++k) {
                const float p = power(k);
                // The last bin has no right neighbour, so its left one is used twice. Comparisons
                // are strict, so a flat or silent spectrum has no peaks and the gain becomes 0.
                const float next = k == N / 2 ? power(N / 2 - 1) : power(k + 1);
                const bool peak = k == 0 ? p > next : (p > power(k - 1) && p > next);
                isPeak[size_t(k)] = peak ? 1 : 0;
                peaks += peak ? 1 : 0;
            }
            g = peaks > 0 ? 0.25f / float(peaks) : 0.0f;
        }
        for (int k = 0; k <= N / 2; ++k)
            if (!isPeak[size_t(k)]) b[2 * k] = b[2 * k + 1] = 0.0f;
        fft_real_inverse(*s->fft[TW_LONG], b, NSP_NoScale);
        for (int k = 0; k < N; ++k) b[k] *= g;  // v
        for (int j = 0; j < N / 2; ++j) {
            const float hj = b[j] * W[j], hm = b[N - 1 - j] * W[N - 1 - j];
            // Folds the new signal like the antisymmetric first half of an inverse transform, so
            // it cancels the aliasing in the previous frame's tail.
            const float d = hj - hm;
            out[j] = d * W[j] + overlap[j];
            out[N - 1 - j] = -d * W[N - 1 - j] + overlap[N - 1 - j];
        }
        // Stored without a window: fillup repeats it as it is, and tf_freq2time folds it when a
        // frame arrives.
        std::memcpy(overlap, b, sizeof(float) * size_t(N));
    }
    return true;
}

void fillup(float* output, TwDecoderState* s) {
    const int N = s->N, C = s->channels;
    const int lost = s->lostCount;
    for (int c = 0; c < C; ++c) {
        float* out = output + c * N;
        float* overlap = s->overlap.data() + c * N;
        // Losses 2 and 3 leave the overlap untouched, so both output the same samples. Loss 4
        // fades it out and clears it, so a later received frame starts against silence.
        if (lost <= 3) {
            std::memcpy(out, overlap, sizeof(float) * size_t(N));
        } else if (lost == 4) {
            for (int k = 0; k < N; ++k) out[k] = overlap[k] * s->winLong[size_t(N - 1 - k)];
            std::fill(overlap, overlap + N, 0.0f);
        } else {
            std::fill(out, out + N, 0.0f);
        }
    }
}

bool tf_decoder(const TwFrameParams* p, float* output, TwDecoderState* s) {
    // lostCount is only read here; the caller has to raise and reset it.
    if (s->lostCount >= 1) {
        bool ok = true;
        if (s->lostCount == 1)
            ok = sas(output, s);
        else
            fillup(output, s);
        if (s->concealCount < kMaxConcealCount) ++s->concealCount;
        return ok;
    }
    ArenaArray<float> spectrum(s->arena, size_t(s->channels * s->N));
    if (!spectrum) return false;
    vex_pn(p, spectrum.get(), *s);
    if (!tf_proc_spectrum_d(p, spectrum.get(), s)) return false;
    return tf_freq2time(spectrum.get(), p->frameType, p->kind, output, s);
}

int16_t tw_to_pcm(float x, uint64_t* nanCount) {
    // Must come before the conversion, since turning NaN into an integer is undefined.
    if (std::isnan(x)) {
        if (nanCount != nullptr) ++*nanCount;
        return 0;
    }
    // Half away from zero, in double so that values just below a half stay below it.
    if (x >= 0.0f) return int16_t(double(std::min(x, 32767.0f)) + 0.5);
    // The limits survive the added half: -32768.5 is cut to -32768, just as 32767.5 is cut to
    // 32767 above.
    return int16_t(double(std::max(x, -32768.0f)) - 0.5);
}

// Input holds one whole channel after the other and output alternates them. A sum sample of 1000
// with a difference of 0 gives 707 on both sides.
void frtobuf(const float* output, int16_t* pcm, int N, int C, uint64_t* nanCount) {
    if (C == 1) {
        for (int i = 0; i < N; ++i) pcm[i] = tw_to_pcm(output[i], nanCount);
        return;
    }
    const float* m = output;
    const float* d = output + N;
    for (int i = 0; i < N; ++i) {
        pcm[2 * i] = tw_to_pcm((m[i] + d[i]) * kStereoScale, nanCount);
        pcm[2 * i + 1] = tw_to_pcm((m[i] - d[i]) * kStereoScale, nanCount);
    }
}

}  // namespace tvx::audiodecode
