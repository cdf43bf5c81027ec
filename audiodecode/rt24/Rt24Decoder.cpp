// The RT24 synthesis.
#include "audiodecode/rt24/Rt24Decoder.h"

#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "audiodecode/tarvoice/TarvoiceTables.h"

#include <cmath>
#include <cstring>
#include <new>
#include <span>

using namespace tvx::audiodecode;

namespace {

// Each VoxDecodeRT call turns the frame in param into one subframe of speech. VoxSetup blends that
// frame with the previous one, SmoothSpectrumInNoise and VoxEnhance adjust the result, VoxSws
// writes a harmonic excitation, VoxLPCSyn filters it in place and VoxOutputManager gathers the
// samples into output blocks. Waveform table, phases, filter memory and half-filled blocks carry
// over between calls, so subframes must be decoded in order. When chNeedsInput is 1, param must
// hold a new frame before the next call.
constexpr float kLsfScale = 0.000125f;  // 1/8000: LSFs in Hz to fractions of the sample rate
// The synthesis keeps LSFs further apart and allows them higher than the dequantiser does.
constexpr float kSynthesisLsfSpacing = 45.0f;
constexpr float kSynthesisLsfTop = 3999.0f;
constexpr float kOutputLimit = 32000.0f;
constexpr int kFftBins = 32;  // power spectrum bins of the 64-point predictor transform

// Evenly spaced from 300 Hz for i = 0 to 3900 Hz for i = 9.
float initial_lsf(int i) { return 300.0f + 400.0f * float(i); }

void init_records(VoxRTDecoder* d) {
    for (int i = 0; i < kLpcOrder; ++i) {
        d->lpcSyn.pfPrevLsf[i] = initial_lsf(i);
        d->prevFrame.pfLsf[i] = initial_lsf(i);
    }
    d->prevFrame.fPitch = 100.0f;
    d->subframe.fPrevPitch = 50.0f;
    // These layout values are only a start: wRemaining is zero in a new decoder, so the first
    // VoxSetup computes them again from the warp factor.
    d->subframe.wSubframesPerFrame = 1;
    d->subframe.wLength = kRt24FrameLength;
    d->subframe.wBlocks = 3;
    d->subframe.lUnvoicedRun = 10;
    d->sws.lSeed = 1;
}

// Derives the subframe's parameters from the previous and the current frame.
int VoxSetup(VoxRTDecoder* d) {
    VoxSubframe& s = d->subframe;
    VoxPrevFrame& prev = d->prevFrame;
    const VoxParam& cur = d->param;
    // Zero means a new frame begins. The warp is read only here, so all subframes of a frame share
    // one length.
    if (s.wRemaining == 0) {
        const float w = d->fEffectiveWarp;
        VOX_REFUSE_IF(!(w > 0.0f && w <= kMaxWarp));
        // Warp 2.5 gives 3 subframes of 150 samples in 2 blocks; warp 0.5 gives one of 90 samples
        // in 1 block. Warp 0.25 gives 45 samples, less than one block, and is refused.
        const int subframes = w < 1.0f ? 1 : int(std::ceil(w));
        int length = int(w * 180.0f / float(subframes));
        const int blocks = length / 60;
        VOX_REFUSE_IF(blocks < 1);
        // Drops the samples that do not divide evenly, so that VoxSws fills the whole subframe
        // with equal blocks: 179 samples in 2 blocks become 178.
        length = length / blocks * blocks;
        VOX_REFUSE_IF(length > kMaxSubframeLength);
        s.wSubframesPerFrame = uint16_t(subframes);
        s.wRemaining = uint16_t(subframes);
        s.wLength = uint16_t(length);
        s.wBlocks = uint16_t(blocks);
    }
    const int S = s.wSubframesPerFrame;
    const int sub = S - s.wRemaining;
    // When voicing starts or stops, blending would smear the change, so c jumps from 0 to 1
    // halfway. With three subframes it runs 0, 1, 1 there and 1/3, 2/3, 1 otherwise. The last
    // subframe has c = 1 in both cases and lands on the current frame.
    const bool onset = (prev.fPv == 0.0f && cur.pv > 0.0f) || (prev.fPv > 0.0f && cur.pv == 0.0f);
    const float c = onset ? (sub < S / 2 ? 0.0f : 1.0f) : float(sub + 1) / float(S);

    s.fPitch = prev.fPitch + (cur.pitch - prev.fPitch) * c;
    int m = getnHarm(s.fPitch);
    if (m > kMaxHarmonics) m = kMaxHarmonics;
    float a[kMaxHarmonics], b[kMaxHarmonics];
    // The two amplitude sets belong to harmonics of different pitches. Both are brought to the
    // harmonics of the interpolated pitch first, so that entry i means the same frequency in a and
    // b.
    if (SpecIntLn(prev.fPitch, s.fPitch, m, prev.pfAmplitudes, a, kMaxHarmonics) != VOX_OK ||
        SpecIntLn(cur.pitch, s.fPitch, m, cur.amplitudes, b, kMaxHarmonics) != VOX_OK)
        return VOX_CHECK_FAILED;
    for (int i = 0; i < kMaxHarmonics; ++i) s.pfAmplitudes[i] = i < m ? a[i] + (b[i] - a[i]) * c : 0.0f;

    for (int i = 0; i < kLpcOrder; ++i) s.pfLsf[i] = prev.pfLsf[i] + (cur.lsf[i] - prev.pfLsf[i]) * c;
    // Works upward, each LSF pushed off the one below it. The cap on the last one must follow,
    // since this pass can push it past the top.
    for (int i = 1; i < kLpcOrder; ++i)
        if (s.pfLsf[i] < s.pfLsf[i - 1] + kSynthesisLsfSpacing) s.pfLsf[i] = s.pfLsf[i - 1] + kSynthesisLsfSpacing;
    if (s.pfLsf[kLpcOrder - 1] > kSynthesisLsfTop) s.pfLsf[kLpcOrder - 1] = kSynthesisLsfTop;

    // Voicing is taken from the nearer frame, not blended.
    s.fPv = c < 0.5f ? prev.fPv : cur.pv;
    --s.wRemaining;
    d->chNeedsInput = s.wRemaining == 0 ? 1 : 0;
    // The frame is used up, so it becomes the previous one. The subframe already has its own
    // copies, and param may be overwritten after this call.
    if (s.wRemaining == 0) {
        std::memcpy(prev.pfAmplitudes, cur.amplitudes, sizeof prev.pfAmplitudes);
        std::memcpy(prev.pfLsf, cur.lsf, sizeof prev.pfLsf);
        prev.fPv = cur.pv;
        prev.fPitch = cur.pitch;
    }
    return VOX_OK;
}

// One block: the old period played on, the new period built and played from the matching phase,
// and the two cross-faded.
int HarmSynFHTFloat(VoxSwsState& st, const float* A, const int32_t* phases, int H, float pm, float pb, float pr,
                    int K, int F, float* out) {
    // K - F must be even for the halving below to be exact. Two segments of l samples overlapping
    // by F then give exactly K: for K = 75 and F = 74, F becomes 73, l is 74 and 2 * 74 - 73 = 75.
    if ((F & 1) != (K & 1)) --F;
    if (F > K) F = K;
    VOX_REFUSE_IF(K < 1 || K > kMaxSubframeLength || F < 0 || !(pm > 0.0f) || !(pr > 0.0f));
    const int l = F + (K - F) / 2;
    float oldSegment[kMaxSubframeLength], newSegment[kMaxSubframeLength];
    const TarvoiceTables& tables = tarvoice_tables();
    const std::span<float> table(st.pfTable);
    // Must run before VoxFHTkrnl, which overwrites the table that the old period is read from.
    int fault = PolyCycleIntp(oldSegment, l, table, kPeriodLog2, st.fStep, st.fTablePhase, &st.fTablePhase);
    fault |= VoxFHTkrnl({A, size_t(kMaxHarmonics)}, {phases, size_t(kMaxHarmonics)}, H, table.subspan(1),
                        kPeriodLog2, tables.FHTWeights256, {tables.sinTBL(), 257}, {tables.cosTBL(), 257});
    // One pass through the table now lasts pm samples. Below, pb / pm turns a phase counted in
    // pitch periods into one counted in table periods, as the table holds pm / pb pitch periods.
    st.fStep = float(kPeriodLength) / pm;
    // The phase the old waveform reaches where the new segment starts, in table periods.
    const float start = (float(l - F) / pr + st.fPitchPhase) * pb / pm;
    fault |= PolyCycleIntp(newSegment, l, table, kPeriodLog2, st.fStep, start, &st.fTablePhase);
    // Advances by K samples of the mean period and keeps the fraction: from 0, 60 samples at
    // period 50 give 1.2, stored as 0.2.
    st.fPitchPhase += float(K) / ((pb + pr) * 0.5f);
    st.fPitchPhase -= std::floor(st.fPitchPhase);
    fault |= OlAdd({oldSegment, size_t(l)}, {newSegment, size_t(l)}, F, K, {out, size_t(K)});
    return fault != 0 ? VOX_CHECK_FAILED : VOX_OK;
}

// The harmonic excitation of one subframe, block by block.
int VoxSws(VoxRTDecoder* d, float* excitation) {
    VoxSubframe& s = d->subframe;
    VoxSwsState& st = d->sws;
    const int L = s.wLength, B = s.wBlocks;
    VOX_REFUSE_IF(B < 1 || L < B || L > kMaxSubframeLength);
    const int K = L / B, K2 = K & ~1;
    const float p1 = s.fPitch, p0 = s.fPrevPitch, pv1 = s.fPv, pv0 = s.fPrevPv;
    VOX_REFUSE_IF(!(p1 > 0.0f) || !(p0 > 0.0f));
    // Period of the block before; for the first block, the pitch of the previous subframe.
    float pr = p0;
    for (int j = 0; j < B; ++j) {
        const bool late = j >= B / 2;
        // Between two voiced subframes the weight ramps, 1/3, 2/3, 1 for three blocks. Otherwise
        // it switches from 0 to 1 at the late blocks, and a single block counts as late.
        const float w = (pv1 > 0.0f && pv0 > 0.0f) ? float(j + 1) / float(B) : (late ? 1.0f : 0.0f);
        const float pvb = late ? pv1 : pv0;
        // A pitch change under 15 percent glides, a larger one jumps: 50 to 55 moves in steps, 50
        // to 100 switches at the first late block.
        float pb = std::fabs((p1 - p0) / p1) < 0.15f ? p0 + (p1 - p0) * w : (late ? p1 : p0);
        if (pb < 8.0f) pb = 8.0f;
        if (pb > 180.0f) pb = 180.0f;
        // The table holds M pitch periods, as many as fit in 125 samples but at least one: pb = 50
        // gives M = 2 and pm = 100. Its harmonics lie M times as dense as those of pb, which gives
        // the unvoiced range more lines.
        int M = int(125.0f / pb);
        if (M < 1) M = 1;
        const float pm = float(M) * pb;
        const int v = getvHarm(pb, pvb);
        int V = M * v, H = getnHarm(pm);
        if (H > kMaxHarmonics) H = kMaxHarmonics;
        if (V > H) V = H;
        VOX_REFUSE_IF(V < 0);

        int32_t phases[kMaxHarmonics] = {};
        if (v > 0) {
            // Picks a true harmonic of pb near the middle of the voiced range: v = 10 and M = 2
            // give index 11, the sixth harmonic of pb. The check guards the array write.
            const int marked = ((v >> 1) + 1) * M - 1;
            VOX_REFUSE_IF(marked >= kMaxHarmonics);
            phases[marked] = 7;
        }
        float a[kMaxHarmonics], b[kMaxHarmonics], A[kMaxHarmonics];
        if (SpecIntLn(p0, pm, H, s.pfPrevAmplitudes, a, kMaxHarmonics) != VOX_OK ||
            SpecIntLn(p1, pm, H, s.pfAmplitudes, b, kMaxHarmonics) != VOX_OK)
            return VOX_CHECK_FAILED;
        // Both sets were resampled to the harmonics of pm, so they blend entry by entry. Entries
        // from H on are cleared.
        for (int i = 0; i < kMaxHarmonics; ++i) A[i] = i < H ? a[i] + (b[i] - a[i]) * w : 0.0f;
        // Only the true harmonics of pb sound in the voiced range of the multiplied period.
        for (int i = 0; i < V; ++i)
            if ((i + 1) % M != 0) A[i] = 0.0f;
        float sigma = 0.0f;
        // Sums only the true harmonics of pb above the voiced range, because the denser lines
        // between them would count the same energy about M times.
        for (int i = V + M - 1; i < H; i += M) sigma += A[i] * A[i];
        L2Scale({A + V, size_t(H - V)}, 0.5f * sigma);
        // Drawn in harmonic order: the sequence decides the output.
        for (int i = V; i < H; ++i) phases[i] = NuRand(&st.lSeed) & 0xFF;

        if (HarmSynFHTFloat(st, A, phases, H, pm, pb, pr, K, K2, excitation + j * K) != VOX_OK)
            return VOX_CHECK_FAILED;
        // The next block fades out from this period.
        pr = pb;
    }
    return VOX_OK;
}

// Filters the excitation in five sections whose predictors move from the previous subframe's
// LSFs to the current ones in quarter steps; buffer holds the memory then L samples.
int VoxLPCSyn(const float* lsf, float* buffer, int L, VoxLPCSynState& st) {
    // The last ten outputs go in front of the excitation, so the first sample already has its full
    // history.
    std::memcpy(buffer, st.pfMemory, sizeof st.pfMemory);
    const int q = int(float(L) * 0.25f);
    // Half sections at both ends centre the steps between them, and the last takes the rounding
    // rest: L = 180 gives 22, 45, 45, 45 and 23.
    const int lengths[5] = {q / 2, q, q, q, L - q / 2 - 3 * q};
    const float steps[3] = {0.25f, 0.5f, 0.75f};
    int pos = kLpcOrder;
    for (int section = 0; section < 5; ++section) {
        float mixed[kLpcOrder];
        for (int i = 0; i < kLpcOrder; ++i) {
            const float old = st.pfPrevLsf[i];
            mixed[i] = section == 0 ? old : section == 4 ? lsf[i] : old + (lsf[i] - old) * steps[section - 1];
        }
        float as[kLpcOrder + 1];
        if (VoxLspToAsEven(mixed, kLpcOrder, kLsfScale, as) != VOX_OK) return VOX_CHECK_FAILED;
        // Coefficients from the oldest output to the newest, the order the sum runs in.
        float reversed[kLpcOrder];
        for (int k = 0; k < kLpcOrder; ++k) reversed[k] = as[kLpcOrder - k];
        // Each output replaces its excitation sample and feeds the ones after it, so the loop must
        // run forward; pos runs on across sections.
        for (int n = 0; n < lengths[section]; ++n, ++pos)
            buffer[pos] -= DotProd({buffer + pos - kLpcOrder, size_t(kLpcOrder)}, reversed);
    }
    std::memcpy(st.pfPrevLsf, lsf, sizeof st.pfPrevLsf);
    // The filter memory keeps the outputs before they are limited.
    std::memcpy(st.pfMemory, buffer + L, sizeof st.pfMemory);
    // Limiting comes after the memory is saved, so clipping does not feed back into the filter.
    // The bound also keeps samples within the range of int16_t.
    for (int n = kLpcOrder; n < kLpcOrder + L; ++n) {
        if (buffer[n] > kOutputLimit) buffer[n] = kOutputLimit;
        if (buffer[n] < -kOutputLimit) buffer[n] = -kOutputLimit;
    }
    return VOX_OK;
}

// Relies on the limiting in VoxLPCSyn, as converting a float outside the int16_t range is
// undefined.
int16_t to_sample(float v) {
    // Truncation toward zero; NaN, for which a conversion is undefined, becomes silence.
    return v == v ? int16_t(v) : int16_t(0);
}

void VoxOutputManager(VoxOutputBuffers& o, const float* samples, int len) {
    int16_t* block = o.wFillingB ? o.psBlockB : o.psBlockA;
    // A call that brings the fill to exactly 180 completes the block and takes the path below.
    if (o.wFill + len <= kRt24FrameLength - 1) {
        for (int i = 0; i < len; ++i) block[o.wFill + i] = to_sample(samples[i]);
        o.wFill = uint16_t(o.wFill + len);
        o.wReady = 0;
        return;
    }
    // With 150 samples held and 90 new ones, 30 complete this block and 60 open the other.
    // VoxSetup makes subframes of at most 180 samples, so one call cannot complete two blocks.
    const int first = kRt24FrameLength - o.wFill;
    for (int i = 0; i < first; ++i) block[o.wFill + i] = to_sample(samples[i]);
    // Must be set before wFillingB flips, as it names the block just completed.
    o.wReady = o.wFillingB ? 2 : 1;
    o.wFillingB = o.wFillingB ? 0 : 1;
    block = o.wFillingB ? o.psBlockB : o.psBlockA;
    for (int i = first; i < len; ++i) block[i - first] = to_sample(samples[i]);
    o.wFill = uint16_t(len - first);
}

// Runs after VoxSws, which still needs the old values. The previous LSFs are kept by VoxLPCSyn
// instead.
void VoxUpdateSubframe(VoxSubframe& s) {
    s.fPrevPitch = s.fPitch;
    s.fPrevPv = s.fPv;
    std::memcpy(s.pfPrevAmplitudes, s.pfAmplitudes, sizeof s.pfAmplitudes);
}

}  // namespace

// From the eleventh unvoiced subframe in a row on, steady noise is synthesised from an
// exponentially smoothed spectrum.
void SmoothSpectrumInNoise(VoxSubframe& s) {
    // Counts down from 10: the first unvoiced subframe gives 9 and seeds the average, the tenth
    // gives 0 and the eleventh -1, which triggers the replacement. Resetting to 0 makes each
    // further unvoiced subframe trigger it again.
    if (s.fPv > 0.0f) s.lUnvoicedRun = 10;
    else --s.lUnvoicedRun;
    if (s.lUnvoicedRun == 9) std::memcpy(s.pfSmoothedLsf, s.pfLsf, sizeof s.pfLsf);
    if (s.lUnvoicedRun <= 9)
        for (int i = 0; i < kLpcOrder; ++i) s.pfSmoothedLsf[i] = 0.8f * s.pfSmoothedLsf[i] + 0.2f * s.pfLsf[i];
    if (s.lUnvoicedRun < 0) {
        s.lUnvoicedRun = 0;
        std::memcpy(s.pfLsf, s.pfSmoothedLsf, sizeof s.pfLsf);
    }
}

// Formant sharpening: harmonics that lie below the line joining two spectral peaks of the
// envelope are attenuated (to no less than 0.3) by a power of how far below they lie.
int VoxEnhance(const float* as, float pv, float p, int n, float* amps) {
    for (int k = 1; k <= kLpcOrder; ++k)
        if (as[k] == 0.0f) return VOX_OK;
    if (n == 0) return VOX_OK;
    VOX_REFUSE_IF(n < 0 || n > kMaxHarmonics || !(p > 0.0f));
    // The predictor padded with zeros to 64 points; its transform is the inverse of the envelope.
    float spectrum[66] = {};
    for (int k = 0; k <= kLpcOrder; ++k) spectrum[k] = as[k];
    if (RealFft(spectrum, 6) != VOX_OK) return VOX_CHECK_FAILED;
    float power[kFftBins];
    for (int k = 0; k < kFftBins; ++k)
        power[k] = spectrum[2 * k] * spectrum[2 * k] + spectrum[2 * k + 1] * spectrum[2 * k + 1] + 0.000001f;

    int peakBin[kFftBins];
    float peakEnv[kFftBins];
    int peaks = 0;
    auto add_peak = [&](int k) {
        peakBin[peaks] = k;
        peakEnv[peaks] = std::sqrt(1.0f / power[k]);
        ++peaks;
    };
    add_peak(0);
    for (int k = 1; k <= kFftBins - 2; ++k) {
        // The envelope is 1 / sqrt(power), so a minimum of power is a peak of the envelope. Both
        // end bins are added as peaks too, so that every bin between them lies under some line.
        if (power[k] < power[k - 1] && power[k] < power[k + 1]) {
            add_peak(k);
            ++k;  // a neighbour of a peak is no peak
        }
    }
    add_peak(kFftBins - 1);

    const float gamma = pv <= 0.25f ? -0.175f : (p <= 53.33f ? -0.1f : (p <= 80.0f ? -0.175f : -0.25f));
    // Harmonic spacing in bins with 24 fraction bits: at p = 50 it is 1.28, so the fifth harmonic
    // lies at 6.4, between bins 6 and 7.
    const int64_t step = int64_t(64.0f / p * 16777216.0f);
    int i = 0;
    for (int j = 0; j + 1 < peaks; ++j) {
        const float b = float(peakBin[j]), e = peakEnv[j];
        const float b2 = float(peakBin[j + 1]), e2 = peakEnv[j + 1];
        for (; i < n; ++i) {
            const int64_t g = int64_t(i + 1) * step;
            const int64_t k = g >> 24;
            // i is kept for the next pair of peaks. Harmonics from the last bin on keep their
            // amplitude.
            if (k >= peakBin[j + 1]) break;
            const float gf = float(g) * (1.0f / 16777216.0f);
            const float envelope = e + (gf - b) * (e2 - e) / (b2 - b);
            const float t = float(g & 0xFFFFFF) * (1.0f / 16777216.0f);
            const float q = power[k] + (power[k + 1] - power[k]) * t;
            // Squared ratio of the line to the real envelope: a line at 1.0 over an envelope of
            // 0.5 gives 4, and with gamma -0.25 a gain of about 0.71.
            const float r = envelope * envelope * q;
            if (r > 1.0f) {
                float gain = std::pow(r, gamma);
                if (gain < 0.3f) gain = 0.3f;
                amps[i] *= gain;
            }
        }
    }
    return VOX_OK;
}

int VoxInitDecodeRT(VoxRTDecoder** slot, vemHandle* registry) {
    VoxRTDecoder* d = new (std::nothrow) VoxRTDecoder{};
    *slot = d;
    // The slot is filled before this test, so the caller can free a partly built decoder.
    if (d == nullptr || registry == nullptr) return 1;
    vemRegistry* r = registry->pRegistry;
    init_records(d);
    if (VoxInitParam(&d->param, r) != 0) return 1;
    d->chNeedsInput = 1;
    d->fWarpFactor = 1.0f;
    d->fEffectiveWarp = 1.0f;
    d->pRegistry = r;
    d->pPreDecode = vemRegisterState(r, "pre decode");
    d->pPostDecode = vemRegisterState(r, "post decode");
    if (d->pPreDecode == nullptr || d->pPostDecode == nullptr) return 1;
    if (!vemRegisterConstShort(r, 8000, "rate") || !vemRegisterConstShort(r, kRt24FrameLength, "frame length") ||
        !vemRegisterVariable(r, &d->chOutputReady, VEM_TYPE_UCHAR, "write flag"))
        return 1;
    return 0;
}

int VoxFreeDecodeRT(VoxRTDecoder** slot) {
    if (slot == nullptr) return 0;
    delete *slot;
    *slot = nullptr;
    return 0;
}

int VoxDecodeRT(int16_t* pcm, VoxRTDecoder* d) {
    vemServiceState(d->pPreDecode);
    if (VoxSetup(d) != VOX_OK) return VOX_CHECK_FAILED;
    VoxSubframe& s = d->subframe;
    int n = getnHarm(s.fPitch);
    if (n > kMaxHarmonics) n = kMaxHarmonics;
    // Must come before the conversion, as both the enhancement and the filter use these LSFs.
    SmoothSpectrumInNoise(s);
    float as[kLpcOrder + 1];
    if (VoxLspToAsEven(s.pfLsf, kLpcOrder, kLsfScale, as) != VOX_OK) return VOX_CHECK_FAILED;
    if (VoxEnhance(as, s.fPv, s.fPitch, n, s.pfAmplitudes) != VOX_OK) return VOX_CHECK_FAILED;
    const int L = s.wLength;
    // Leaves room in front for the filter memory that VoxLPCSyn copies in.
    float* excitation = d->pfExcitation + kLpcOrder;
    std::memset(excitation, 0, sizeof(float) * size_t(L));
    if (VoxSws(d, excitation) != VOX_OK) return VOX_CHECK_FAILED;
    if (VoxLPCSyn(s.pfLsf, d->pfExcitation, L, d->lpcSyn) != VOX_OK) return VOX_CHECK_FAILED;
    // The excitation area now holds the filtered speech.
    VoxOutputManager(d->output, excitation, L);
    // pcm is written only when a block completes: at warp 0.5 a call yields 90 samples, so every
    // second call does.
    if (d->output.wReady != 0) {
        std::memcpy(pcm, d->output.wReady == 1 ? d->output.psBlockA : d->output.psBlockB,
                    sizeof(int16_t) * kRt24FrameLength);
        d->chOutputReady = 1;
    } else {
        d->chOutputReady = 0;
    }
    VoxUpdateSubframe(s);
    vemServiceState(d->pPostDecode);
    return VOX_OK;
}
