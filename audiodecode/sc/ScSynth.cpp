// The SC synthesis.
#include "audiodecode/sc/ScSynth.h"

#include "audiodecode/sc/ScTables.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/tarvoice/TarvoiceTables.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace tvx::audiodecode;

namespace {

// Turns decoded speech parameters into 16-bit samples, 80 synthesised samples at a time. VoxFadeSC
// replaces the parameters of a missing frame, and VoxAskToEnv turns coefficients and gain into
// envelopes. SubFrameSynth steps through the warped frame, picks a parameter set for each subframe
// and calls VoxSWSynth, which samples the envelopes at the harmonics, builds their phases and has
// FHTOverlapAdd render and cross-fade them. Phase track, overlap tail, random seed and frame
// position persist between calls, so subframes must be made in order. Amplitudes stay base-2
// logarithms until just before rendering.
constexpr float kTwoPi = 6.2831855f;
constexpr float kInvTwoPi = 0.15915494f;
constexpr float kRadiansToIndex = 40.743664f;
constexpr int kCycleLog2 = 8;
constexpr int kCycleLength = 1 << kCycleLog2;

// The step of the 256-step tables nearest an angle, halves away from zero. Angles this far out
// only come from a phase track that has run for years; they keep a defined step.
int table_step(float radians) {
    const float v = std::round(radians * kRadiansToIndex);
    // Written so that NaN fails the comparison too and gives step 0.
    if (!(std::fabs(v) < 1.0e15f)) return 0;
    // The mask wraps negative steps: -pi/2 gives -64, and -64 & 255 is 192, the same angle.
    return int(int64_t(v) & 255);
}

// Wraps an angle into about (-pi, pi] by whole turns, the multiple rounded halves away from zero.
float wrap_turns(float phi) { return phi - kTwoPi * std::round(phi * kInvTwoPi); }

const float* sin_table() { return tarvoice_tables().trigTBL_32; }
const float* cos_table() { return tarvoice_tables().trigTBL_32 + 64; }

// Sharpens the envelope by moving its points up to half their distance further away from a smooth
// tilt, the spectrum of the first reflection coefficient alone. Peaks above the tilt rise and
// valleys below it sink; the final shift puts the maximum back where it was.
void PostFilter(float* logEnv, float gain, const float* k) {
    int index = 0;
    float m0 = 0.0f;
    FindMaxValueFlt(logEnv, 64, &index, &m0);
    float p = 1.0f;
    for (int i = 1; i < kScOrder; ++i) p *= 1.0f - k[i] * k[i];
    const float base = gain - 0.5f * fLog2(p);
    // Five tilt points at 0, pi/4, up to pi, as 32 table steps are pi/4. Envelope points are
    // interpolated between them, 16 to a segment: b = 40 lies in segment 2, halfway to tilt[3].
    float tilt[5];
    for (int j = 0; j < 5; ++j)
        tilt[j] = base - 0.5f * fLog2(1.0f + k[0] * k[0] - 2.0f * k[0] * cos_table()[32 * j]);
    for (int b = 1; b < 64; ++b) {
        const int i = b / 16;
        const float t = tilt[i] + (tilt[i + 1] - tilt[i]) * float(b % 16) * 0.0625f;
        float d = (logEnv[b] - t) * 0.5f;
        // In base-2 log units, a peak gains at most a factor of about 1.2 and a valley loses at
        // most half its amplitude. Below point 16 the change is ramped in from zero.
        if (d > 0.2630344f) d = 0.2630344f;
        if (d < -1.0f) d = -1.0f;
        if (b < 16) d *= float(b) * 0.0625f;
        logEnv[b] += d;
    }
    float m1 = 0.0f;
    FindMaxValueFlt(logEnv, 64, &index, &m1);
    const float shift = m0 - m1;
    for (int b = 0; b < 64; ++b) logEnv[b] += shift;
}

// The harmonics' residual phases against the transmitted ones, the common slope and offset they
// share, and the onset and beta that carry the phase track from subframe to subframe.
int VoxHFRegeneration(HFREGEN_MBLK* hf, int mode, const ScHarmonicLayout& lay, const float* logAmp,
                      const float* phase, const float* vev, int reset, float* u, float* phiOut, float* betaOut) {
    // Average of the old and new fundamental over 80 samples, in radians; 0.0061359233 is half of
    // 2 pi / 512. With f0 = 8 both times this is about 7.85, or 1.25 turns.
    const float advance = hf->fOnsetPhase + 80.0f * (lay.f0 + hf->fPitchFreq) * 0.0061359233f;
    float phi = advance, beta = hf->fBeta;
    if (mode == 2) {
        const int n = lay.nh < kScPhases ? lay.nh : kScPhases;
        float amp[kScPhases], xr[kScPhases], xi[kScPhases];
        int m = 0;
        float f = 0.0f;
        for (int k = 0; k < n; ++k) {
            u[k] = vev[k] - phase[k];
            // A quarter of the logarithm weights each harmonic by the fourth root of its
            // amplitude, so strong harmonics lead the fit without shutting out weak ones.
            const float x = logAmp[k] * 0.25f;
            VOX_REFUSE_IF(!fInvLog2InRange(x));
            amp[k] = fInvLog2(x);
            const int s = table_step(u[k]);
            xr[k] = amp[k] * cos_table()[s];
            xi[k] = amp[k] * sin_table()[s];
            f += lay.f0;
            if (f <= 192.00002f) m = k + 1;
        }
        float c[3] = {}, sn[3] = {};
        // Correlations between harmonics one and two apart. Their angles give the phase step over
        // that distance, and the offset common to all harmonics cancels.
        for (int l = 1; l <= 2; ++l)
            for (int i = 0; i + l < m; ++i) {
                c[l] += xr[i] * xr[i + l] + xi[i] * xi[i + l];
                sn[l] += xr[i] * xi[i + l] - xi[i] * xr[i + l];
            }
        const float a1 = std::atan2(sn[1], c[1]);
        const float a2 = std::atan2(sn[2], c[2]);
        // a2 measures twice the slope but is known only up to whole turns, so it is moved next to
        // 2 a1 before halving. For a slope of 2, a1 = 2 and a2 = 4 - 2 pi = -2.28; adding one turn
        // makes it 4, and both estimates agree on 2.
        const float slope = (a1 + (a2 + kTwoPi * std::round((2.0f * a1 - a2) / kTwoPi)) * 0.5f) * 0.5f;
        float sb = 0.0f, cb = 0.0f;
        // With the slope taken out, the angle of the weighted sum is the shared offset.
        for (int k = 0; k < m; ++k) {
            const int s = table_step(u[k] - float(k + 1) * slope);
            sb += amp[k] * sin_table()[s];
            cb += amp[k] * cos_table()[s];
        }
        const float beta0 = std::atan2(sb, cb);
        for (int k = 0; k < n; ++k) u[k] -= beta0 + float(k + 1) * slope;
        // A reset picks the offsets so that phi comes out as the plain advance and beta as the
        // stored value, which keeps the track continuous when a new fit takes over. Later
        // subframes add the same offsets to their own slope and beta0.
        if (reset) {
            hf->fOnsetOffset = advance - slope;
            hf->fBetaOffset = hf->fBeta - beta0;
        }
        beta = beta0 + hf->fBetaOffset;
        hf->fBeta = beta;
        phi = slope + hf->fOnsetOffset;
    }
    // phi is multiplied by whole harmonic numbers, so dropping whole turns changes no harmonic's
    // phase and keeps the stored value small.
    phi = wrap_turns(phi);
    hf->fOnsetPhase = phi;
    hf->fPitchFreq = lay.f0;
    *phiOut = phi;
    *betaOut = beta;
    return VOX_OK;
}

// Shifts every other harmonic that has no transmitted phase: by 1/pi below index j0, near bin 96,
// and by 0.0159 more per index from there on. If transmitted phases reach past j0, c starts where
// that growth would have brought it: j0 = 12 and nvev = 14 begin two steps up.
void PhaseJitter(float pitch, float* phases, int nvev, int nh) {
    const int j0 = int(std::floor(pitch * 0.1875f));
    float c = 0.31830987f;
    if (j0 < nvev) c = 0.31830987f + float(nvev - j0) * 0.015915494f;
    for (int i = nvev; i < nh; ++i) {
        if (i >= j0) c += 0.015915494f;
        if (i % 2 == 0) phases[i] += c;
    }
}

// Renders the components through one cycle and cross-fades the result into the subframe.
int FHTOverlapAdd(float* amps, const float* phases, int n, float spacing, float* out, float* waveform_1) {
    // ClipOverflows: the amplitudes may sum to at most 32767.
    float sum = 0.0f;
    for (int j = 0; j < n; ++j) sum += amps[j];
    if (sum > 32767.0f) ScaleVector({amps, size_t(n)}, 32767.0f / sum, {amps, size_t(n)});
    int32_t steps[kScMaxComponents];
    for (int j = 0; j < n; ++j) steps[j] = table_step(phases[j] + 1.5707964f);
    // One guard float before the cycle and three after it for the interpolator.
    float cycle[kCycleLength + 4];
    const TarvoiceTables& tables = tarvoice_tables();
    if (VoxFHTkrnl({amps, size_t(n)}, {steps, size_t(n)}, n, {cycle + 1, kCycleLength + 2}, kCycleLog2,
                   tables.FHTWeights256, {tables.trigTBL_32, 321}, {tables.trigTBL_32 + 64, 257}) != VOX_OK)
        return VOX_CHECK_FAILED;
    // Twice the subframe length is rendered: the first half is cross-faded with the tail in
    // waveform_1, the second half becomes the tail for the next call. The tail must be replaced
    // only after OlAdd has read it.
    float fresh[2 * kScSubframeLength];
    float reached = 0.0f;
    // spacing / 512 is the part of a cycle covered per output sample, so times 256 it is the
    // reading step: a spacing of 8 moves 4 cycle samples at a time.
    if (PolyCycleIntp(fresh, 2 * kScSubframeLength, cycle, kCycleLog2, spacing / 512.0f * 256.0f,
                      -80.0f * spacing / 512.0f, &reached) != VOX_OK)
        return VOX_CHECK_FAILED;
    for (int i = 0; i < kScSubframeLength; ++i) out[i] = 0.0f;
    if (OlAdd({waveform_1, size_t(kScSubframeLength)}, {fresh, size_t(kScSubframeLength)}, kScSubframeLength,
              kScSubframeLength, {out, size_t(kScSubframeLength)}) != VOX_OK)
        return VOX_CHECK_FAILED;
    std::memcpy(waveform_1, fresh + kScSubframeLength, sizeof(float) * kScSubframeLength);
    return VOX_OK;
}

}  // namespace

// frexp splits x into m * 2^e with m in [0.5, 1). For x = 3, m = 0.75 and e = 2 give 1.5, against
// a true 1.585. Zero gives -2, not minus infinity.
float fLog2(float x) {
    int e = 0;
    const float m = std::frexp(x, &e);
    return float(e) + 2.0f * (m - 1.0f);
}

bool fInvLog2InRange(float x) { return x >= kScMinLog2 && x < kScMaxLog2; }

// Undoes fLog2: x = 1.5 gives a = 1 and f = -0.5, so the result is 0.75 * 2^2 = 3. NaN gives 0.
float fInvLog2(float x) {
    // Outside the range the result is 0 or the largest float rather than an undefined conversion.
    if (!(x >= kScMinLog2)) return 0.0f;
    if (!(x < kScMaxLog2)) x = kScMaxLog2 - 1.0f;
    const float a = std::floor(x);
    const float f = x - (a + 1.0f);
    return std::ldexp(1.0f + f * 0.5f, int(a) + 1);
}

void FindMaxValueFlt(const float* values, int n, int* index, float* max) {
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (values[i] > values[best]) best = i;
    *index = best;
    *max = n > 0 ? values[best] : 0.0f;
}

// Both blocks are allocated before the state is touched, so a failure returns 1 and leaves
// pFadeMblk as it was. On success the fade block owns the coefficient array. The state must not
// own a fade block already, since the pointer is overwritten.
int VoxinitFadeSC(DEC_MEM_BLK* state) {
    if (state == nullptr) return 1;
    FADE_MBLK* fade = new (std::nothrow) FADE_MBLK{};
    float* coefs = new (std::nothrow) float[kScOrder];
    if (fade == nullptr || coefs == nullptr) {
        delete fade;
        delete[] coefs;
        return 1;
    }
    fade->iCurrentFrameState = 1;
    fade->iLastFrameState = 1;
    fade->fFloorGain = 0.0f;
    std::memcpy(coefs, kScDefaultFadeCoefs, sizeof kScDefaultFadeCoefs);
    fade->pfSavedCoefs = coefs;
    fade->iFadeCount = 0;
    state->pFadeMblk = fade;
    return 0;
}

// Clears the pointer after freeing, so a second call does nothing.
void VoxfreeFadeSC(DEC_MEM_BLK* state) {
    if (state == nullptr || state->pFadeMblk == nullptr) return;
    delete[] state->pFadeMblk->pfSavedCoefs;
    delete state->pFadeMblk;
    state->pFadeMblk = nullptr;
}

// Call after the frame's state has been set. A missing frame becomes unvoiced, with the floor gain
// and the saved coefficients; a good frame with both sets unvoiced updates those two; a voiced
// frame passes through unchanged.
void VoxFadeSC(FADE_MBLK* fade, SC_PARAM_MBLK* p) {
    if (fade->iCurrentFrameState == 0) {
        p->fGain = fade->fFloorGain;
        for (SC_PARAM_SET* set : {&p->midSet, &p->endSet}) {
            *set = SC_PARAM_SET{};
            set->fPitch = 125.0f;
        }
        std::memcpy(p->pfArcSineCoefs, fade->pfSavedCoefs, sizeof p->pfArcSineCoefs);
    } else if (p->midSet.fPv == 0.0f && p->endSet.fPv == 0.0f) {
        std::memcpy(fade->pfSavedCoefs, p->pfArcSineCoefs, sizeof p->pfArcSineCoefs);
        // The floor drops to a quieter frame at once but climbs by about one percent in amplitude
        // per unvoiced frame, so a short loud noise hardly lifts it.
        if (p->fGain < fade->fFloorGain) fade->fFloorGain = p->fGain;
        else fade->fFloorGain += 0.014355f;
    }
    if (fade->iCurrentFrameState == 1 && fade->iLastFrameState == 0) fade->iFadeCount = 1;
    if (fade->iFadeCount > 0) --fade->iFadeCount;
    // The next frame is presumed good, so a missing one must be marked again before each call;
    // UpdateFadeStateSC does so when the same frame is synthesised again.
    fade->iLastFrameState = fade->iCurrentFrameState;
    fade->iCurrentFrameState = 1;
}

void UpdateFadeStateSC(FADE_MBLK* fade, int32_t newFrame) {
    // A missing frame stays missing over every call that synthesises it.
    if (newFrame == 0 && fade->iLastFrameState == 0) fade->iCurrentFrameState = 0;
}

int32_t GetCurrentFrameStateSC(const FADE_MBLK* fade) { return fade->iCurrentFrameState; }
void SetCurrentFrameStateSC(FADE_MBLK* fade, int32_t state) { fade->iCurrentFrameState = state; }
int32_t GetLastFrameStateSC(const FADE_MBLK* fade) { return fade->iLastFrameState; }

// Goes from reflection coefficients to the predictor polynomial A, to the cepstrum of 1/A, to one
// 128-point transform that yields both envelopes. Point 64 repeats point 63 so that interpolation
// at index 63 has a right neighbour.
int VoxAskToEnv(const float coefficients[12], float gain, float logEnv[65], float phaseEnv[65]) {
    VOX_REFUSE_IF(coefficients == nullptr || logEnv == nullptr || phaseEnv == nullptr);
    // ASK2K
    float k[kScOrder];
    for (int i = 0; i < kScOrder; ++i) k[i] = std::sin(coefficients[i]);
    // VoxKsToAs: the step-up recursion.
    float a[kScOrder + 1] = {1.0f};
    for (int i = 1; i <= kScOrder; ++i) {
        // The step needs the previous polynomial whole, because a[j] is overwritten while old
        // values are still to be read.
        float old[kScOrder + 1];
        std::memcpy(old, a, sizeof a);
        for (int j = 1; j < i; ++j) a[j] = old[j] - k[i - 1] * old[i - j];
        a[i] = -k[i - 1];
    }
    // VoxAsToCs: the cepstrum of 1/A, weighted into base-2 log units.
    float c[kScCepstrumLength];
    float d[kScCepstrumLength] = {};
    c[0] = gain;
    // d[n] is n times the cepstral term. With a[1] = -0.5 and the other coefficients zero, d runs
    // 0.5, 0.25, 0.125. Past order 12 only the sum remains.
    for (int n = 1; n < kScCepstrumLength; ++n) {
        float sum = 0.0f;
        for (int j = 1; j < n && j <= kScOrder; ++j) sum += a[j] * d[n - j];
        const float own = n <= kScOrder ? -float(n) * a[n] : 0.0f;
        d[n] = own - sum;
        c[n] = kScCsTable[n] * d[n];
    }
    // VoxCsToEnv: the weights split each term so that the real part is the log amplitude and the
    // imaginary part the phase.
    float s[130] = {};
    // The zeroth term reaches every output point alike, so the gain shifts the whole log envelope.
    s[0] = c[0];
    for (int j = 1; j < kScCepstrumLength; ++j) {
        // The factors are 1 + ln 2 and 1 - ln 2. Their sum, 2, scales the real part and leaves it
        // in base-2 units; their difference, 2 ln 2, cancels the logarithm in the weights and
        // leaves the phase in radians.
        s[j] = 1.6931472f * c[j];
        s[128 - j] = 0.30685282f * c[j];
    }
    if (RealFft(s, 7) != VOX_OK) return VOX_CHECK_FAILED;
    // VoxDemultiplex
    for (int i = 0; i < 64; ++i) {
        logEnv[i] = s[2 * i];
        phaseEnv[i] = s[2 * i + 1];
    }
    PostFilter(logEnv, gain, k);
    logEnv[64] = logEnv[63];
    phaseEnv[64] = phaseEnv[63];
    return VOX_OK;
}

// Stretches low frequencies and compresses high ones. f = 64 gives 81.25 and f = 256 about 255.79,
// so a quarter of the result indexes envelope points 0 to 63.
float CalcWarpedFreq(float f) {
    return f <= 97.0f ? f * 1.26953125f : f * (1.40234375f - 0.0016021729f * f) + 1.7890625f;
}

// Half the logarithm of the spacing keeps noise power per bin the same however finely a harmonic
// is split: a spacing of 4 adds 1 and a spacing of 1 adds 0, so four components at half the
// amplitude carry the power of one.
float fSetKLFactor(float pitch, float spacing) {
    int i = 0;
    while (i < 5 && !(pitch > kScKLThresholds[i])) ++i;
    return 0.5f * fLog2(spacing) + kScKLLevels[i] - 5.0453186f;
}

ScHarmonicLayout ScLayout(float pitch, float voicing, int mode) {
    ScHarmonicLayout lay{};
    lay.f0 = 512.0f / pitch;
    lay.nh = int(std::floor(pitch * 0.5f));
    // Keeps the top harmonic below bin 256. A pitch of 80 gives f0 = 6.4 and 40 harmonics, the
    // last on 256, so one is dropped; a pitch of 81 keeps all 40.
    if (std::floor(float(lay.nh) * lay.f0 + 0.5f) > 255.0f) --lay.nh;
    if (lay.nh > kScMaxHarmonics) lay.nh = kScMaxHarmonics;
    const float c = voicing * 256.0f;
    lay.cut = c;
    if (mode == 2) {
        lay.nvev = lay.nh < kScPhases ? lay.nh : kScPhases;
        // Raises the cut-off half a harmonic past the last transmitted phase, so that these
        // harmonics count as voiced and do not get random phases.
        const float floorCut = (float(lay.nvev) + 0.5f) * lay.f0;
        if (floorCut > lay.cut) lay.cut = floorCut;
    }
    // Full voicing needs no noise, so one component per harmonic will do; otherwise each harmonic
    // is split as finely as the component limit allows.
    lay.S = c >= 256.0f ? 1 : (lay.nh > 0 ? kScMaxComponents / lay.nh : 0);
    lay.N = lay.nh * lay.S;
    lay.fs = lay.S > 0 ? lay.f0 / float(lay.S) : lay.f0;
    lay.nv = int(std::floor(lay.cut / 512.0f * pitch));
    return lay;
}

int VoxSWSynth(HFREGEN_MBLK* hf, int mode, float* out, const float* vevPhases, float* waveform_1, float pitch,
               float voicing, float* logEnv, const float* env_1, float* phaseEnv, const float* phase_1,
               float position, int reset, int32_t* seed) {
    VOX_REFUSE_IF(hf == nullptr || out == nullptr || vevPhases == nullptr || waveform_1 == nullptr || logEnv == nullptr ||
                  env_1 == nullptr || phaseEnv == nullptr || phase_1 == nullptr || seed == nullptr);
    // Periods from the pitch table lie between 8 and 160 samples.
    VOX_REFUSE_IF(!(pitch >= 7.0f && pitch <= 161.0f) || !(voicing >= 0.0f && voicing <= 1.0f));
    const ScHarmonicLayout lay = ScLayout(pitch, voicing, mode);
    VOX_REFUSE_IF(lay.nh < 1 || lay.N < 1 || lay.N > kScMaxComponents);
    // The cut-off can give one voiced harmonic more than there are harmonics.
    const int nv = lay.nv < 0 ? 0 : (lay.nv < lay.nh ? lay.nv : lay.nh);
    const float noise = fSetKLFactor(pitch, lay.fs);

    // SetAmpAndPhase
    logEnv[64] = logEnv[63];
    phaseEnv[64] = phaseEnv[63];
    float amp[kScMaxHarmonics], phase[kScMaxHarmonics];
    float f = 0.0f;
    for (int h = 0; h < lay.nh; ++h) {
        f += lay.f0;
        const float q = CalcWarpedFreq(f) * 0.25f;
        const float qi = std::floor(q);
        VOX_REFUSE_IF(!(qi >= 0.0f && qi < 64.0f));
        const int i = int(qi);
        const float t = q - qi;
        // Both envelopes are read at the same warped point, then blended: position 0 is the
        // previous frame's, 1 is this frame's.
        const float cur = logEnv[i] + (logEnv[i + 1] - logEnv[i]) * t;
        const float prev = env_1[i] + (env_1[i + 1] - env_1[i]) * t;
        amp[h] = prev + (cur - prev) * position;
        const float curP = phaseEnv[i] + (phaseEnv[i + 1] - phaseEnv[i]) * t;
        const float prevP = phase_1[i] + (phase_1[i + 1] - phase_1[i]) * t;
        phase[h] = prevP + (curP - prevP) * position;
        if (h >= nv) amp[h] += noise;
    }

    float u[kScPhases] = {};
    float phi = 0.0f, beta = 0.0f;
    if (VoxHFRegeneration(hf, mode, lay, amp, phase, vevPhases, reset, u, &phi, &beta) != VOX_OK)
        return VOX_CHECK_FAILED;
    // ExcitationPhase
    for (int h = 0; h < lay.nh; ++h) phase[h] += beta + float(h + 1) * phi;
    // In mode 2 u is the transmitted phase less the envelope phase, beta0 and the slope. The
    // envelope phase therefore cancels, leaving the transmitted phase plus the stored offsets, the
    // onset one times h + 1. In other modes nvev is 0.
    for (int h = 0; h < lay.nvev; ++h) phase[h] += u[h];
    PhaseJitter(pitch, phase, lay.nvev, lay.nh);
    for (int h = 0; h < lay.nh; ++h) {
        VOX_REFUSE_IF(!fInvLog2InRange(amp[h]));
        amp[h] = fInvLog2(amp[h]);
    }

    // AddSubHarmonics: a voiced harmonic is one component, an unvoiced one is spread over S.
    float compAmp[kScMaxComponents], compPhase[kScMaxComponents];
    for (int h = 0; h < lay.nh; ++h) {
        const int first = h * lay.S, last = first + lay.S - 1;
        if (h < nv) {
            // The last place falls on the harmonic itself: with S = 3, h = 1 owns places 3 to 5
            // and sounds at 5, six spacings or 2 f0 up.
            for (int j = first; j < last; ++j) compAmp[j] = compPhase[j] = 0.0f;
            compAmp[last] = amp[h];
            compPhase[last] = phase[h];
        } else {
            for (int j = first; j <= last; ++j) {
                compAmp[j] = amp[h];
                compPhase[j] = phase[h];
            }
        }
    }
    // UnvoicedPhase, drawn in component order.
    for (int j = nv * lay.S; j < lay.N; ++j) compPhase[j] = float(NuRand(seed)) * 2.9258362e-9f;
    return FHTOverlapAdd(compAmp, compPhase, lay.N, lay.fs, out, waveform_1);
}

// Makes up to two subframes per call. With length 160 and a start at 80 they fall at r = 0.5 and
// 1, and 240 - 160 = 80 is carried into the next frame. From a start at 0 the position ends at
// 160, not past the length, so the next call stays in the same frame.
int SubFrameSynth(DEC_MEM_BLK* s, const SC_PARAM_MBLK* params, float* out, float* logEnv, float* phaseEnv,
                  int* count) {
    VOX_REFUSE_IF(s == nullptr || params == nullptr || out == nullptr || count == nullptr);
    const float length = 160.0f * s->fFrameWarpFactor;
    float pos = s->fFramePos;
    for (int attempt = 0; attempt < 2 && pos <= length; ++attempt) {
        VOX_REFUSE_IF(*count < 0 || *count + kScSubframeLength > kScFrameLength);
        const float r = pos / length;
        const SC_PARAM_SET* set;
        float pitchBefore;
        int pair;
        if (r < 0.25f) {
            set = &s->PrevSet;
            pitchBefore = s->fPrevMidPitch;
            pair = 0;
        } else if (r < 0.75f) {
            set = &params->midSet;
            pitchBefore = s->PrevSet.fPitch;
            pair = 1;
        } else {
            set = &params->endSet;
            pitchBefore = params->midSet.fPitch;
            pair = 2;
        }
        const bool thisFrame = pair != 0;
        // The use counts show where warping repeats or skips a set. A repeated set moves the pitch
        // phase on by 80 samples; a first use after a skipped set moves it back by 80 at the
        // skipped set's pitch.
        const int32_t firstUse = s->iSetUse[pair];
        const int32_t secondUse = ++s->iSetUse[pair + 1];
        float offset = 0.0f, trackPitch = set->fPitch;
        if (secondUse >= 2) {
            offset = 80.0f;
        } else if (secondUse == 1 && firstUse == 0) {
            offset = -80.0f;
            trackPitch = pitchBefore;
        }
        float extra = 0.0f;
        if (thisFrame) extra = 160.0f * float(s->iRepeatCount);
        else if (s->iRepeatCount != 0) extra = 160.0f * float(s->iRepeatCount - 1);
        int reset = 0;
        // A pending reset waits for the first subframe that uses this frame's own sets.
        if (thisFrame && s->iResetPhase) {
            s->iResetPhase = 0;
            reset = 1;
        }
        // After mode 1, the enhanced rate takes over only at a subframe with voicing of at most
        // 0.125, where little voiced sound can show the change of phase track.
        const int mode =
            (s->iDecodeRate == SC_RATE_ENHANCED && s->iPrevSynthMode == 1 && set->fPv > 0.125f) ? 1 : s->iDecodeRate;
        float vev[kScPhases] = {};
        if (s->iDecodeRate == SC_RATE_ENHANCED) {
            const float w = kTwoPi / trackPitch;
            // fPitchPhase accumulates over subframes, while extra applies to this one alone. At a
            // pitch of 64, 80 samples shift the first phase by 1.25 turns and the second by 2.5.
            s->fPitchPhase += offset * w;
            const float d = s->fPitchPhase + extra * w;
            float kd = 0.0f;
            for (int k = 0; k < kScPhases; ++k) {
                kd += d;
                vev[k] = set->pfPhases[k] + kd;
            }
        }
        if (VoxSWSynth(s->hHFRegenMblk, mode, out + *count, vev, s->pfWaveform_1, set->fPitch, set->fPv, logEnv,
                       s->pfEnv_1, phaseEnv, s->pfPhase_1, r, reset, &s->lUVPhaseRandSeed) != VOX_OK)
            return VOX_CHECK_FAILED;
        *count += kScSubframeLength;
        pos += 80.0f;
        s->iPrevSynthMode = mode;
    }
    if (pos > length) {
        s->iNewFrame = 1;
        pos -= length;
    }
    s->fFramePos = pos;
    return VOX_OK;
}

// The limits are tested on the float because converting an out-of-range value to an integer is
// undefined.
int16_t ScToPcm(float x) {
    if (x != x) return 0;
    const float r = std::round(x);
    if (r >= 32767.0f) return 32767;
    if (r <= -32768.0f) return -32768;
    return int16_t(r);
}

int PreOutputManagerSC(const float* saveBuffer, int32_t held, int16_t* pcm) {
    VOX_REFUSE_IF(saveBuffer == nullptr || pcm == nullptr || held < 0 || held > kScMaxHeldSamples);
    for (int i = 0; i < held; ++i) pcm[i] = ScToPcm(saveBuffer[i]);
    return VOX_OK;
}

// Expects the new samples at the start of saveBuffer and the held ones already converted at the
// head of pcm by PreOutputManagerSC. With 80 held and 160 new, 80 complete the block and 80 move
// to the front for the next call.
int PostOutputManagerSC(float* saveBuffer, int32_t* held, int32_t newSamples, int16_t* pcm, uint16_t* samplesOut) {
    VOX_REFUSE_IF(saveBuffer == nullptr || held == nullptr || pcm == nullptr || samplesOut == nullptr);
    const int32_t h = *held;
    VOX_REFUSE_IF(h < 0 || h > kScMaxHeldSamples || newSamples < 0 || newSamples > kScFrameLength);
    if (h + newSamples >= kScFrameLength) {
        const int32_t take = kScFrameLength - h;
        const int32_t rest = newSamples - take;
        VOX_REFUSE_IF(rest > kScMaxHeldSamples);
        for (int32_t i = 0; i < take; ++i) pcm[h + i] = ScToPcm(saveBuffer[i]);
        std::memmove(saveBuffer, saveBuffer + take, sizeof(float) * size_t(rest));
        *held = rest;
        *samplesOut = kScFrameLength;
    } else {
        // The held samples go back through the 16-bit conversion they have already had.
        for (int32_t i = 0; i < h; ++i) saveBuffer[i] = float(pcm[i]);
        *held = h > newSamples ? h : newSamples;
        *samplesOut = 0;
    }
    return VOX_OK;
}
