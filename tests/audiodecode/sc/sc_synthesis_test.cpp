// The SC synthesis: the fast logarithm and power, the harmonic layout of a subframe, the subframe
// schedule over time-warped frames, the envelope of a flat spectrum, the output conversion,
// concealment of missing frames, the synthesis mode of SC6 decoders and properties of the speech
// decoded from quantised parameters (periodicity, loudness, voicing, SC6 against SC3), with no
// allocation per decode call.
#include "audiodecode/sc/Sc.h"
#include "audiodecode/sc/ScDecoder.h"
#include "audiodecode/sc/ScSynth.h"
#include "audiodecode/tarvoice/TarvoiceSignal.h"
#include "support/AllocationCounter.h"
#include "support/audiodecode/ScFrames.h"
#include "support/audiodecode/ScHarness.h"
#include "support/audiodecode/SignalAnalysis.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using sctest::Decoder;
using sctest::Feed;
using sctest::Variant;
using tvxtest::ScEnhancement;
using tvxtest::ScFrame;

TEST(ScFastLog, LogAndPowerAtWorkedPoints) {
    struct Case {
        float x, log2;
    };
    // fLog2(m 2^e) = e + 2(m - 1) with m in [0.5, 1): exact at powers of two, linear between.
    for (const Case& c : {Case{1.0f, 0.0f}, Case{2.0f, 1.0f}, Case{0.5f, -1.0f}, Case{0.75f, -0.5f},
                          Case{3.0f, 1.5f}, Case{0.3f, -1.8f}, Case{1024.0f, 10.0f}, Case{6.0f, 2.5f},
                          Case{0.0009765625f, -10.0f}}) {
        EXPECT_FLOAT_EQ(fLog2(c.x), c.log2) << c.x;
        EXPECT_FLOAT_EQ(fInvLog2(c.log2), c.x) << c.log2;
    }
    EXPECT_EQ(fInvLog2(-0.5f), 0.75f);
    EXPECT_EQ(fLog2(0.75f), -0.5f);
    // The power inverts the logarithm everywhere in between.
    for (float x = 0.01f; x < 5000.0f; x *= 1.37f) EXPECT_NEAR(fInvLog2(fLog2(x)) / x, 1.0f, 1e-6f) << x;
    EXPECT_TRUE(fInvLog2InRange(127.5f));
    EXPECT_FALSE(fInvLog2InRange(128.0f));
    EXPECT_FALSE(fInvLog2InRange(std::nanf("")));
    EXPECT_EQ(fInvLog2(std::nanf("")), 0.0f);
}

TEST(ScFastLog, FirstLargestValue) {
    const float v[6] = {1.0f, 3.0f, -2.0f, 3.0f, 0.5f, 2.9f};
    int index = -1;
    float max = 0;
    FindMaxValueFlt(v, 6, &index, &max);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(max, 3.0f);
}

struct LayoutCase {
    std::string label;
    float pitch, voicing;
    int mode;
    int nh, nvev, S, N, nv;
};

class HarmonicLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(HarmonicLayout, CountsFromPitchAndVoicing) {
    const LayoutCase& c = GetParam();
    const ScHarmonicLayout lay = ScLayout(c.pitch, c.voicing, c.mode);
    EXPECT_EQ(lay.nh, c.nh);
    EXPECT_EQ(lay.nvev, c.nvev);
    EXPECT_EQ(lay.S, c.S);
    EXPECT_EQ(lay.N, c.N);
    EXPECT_EQ(lay.nv, c.nv);
    EXPECT_FLOAT_EQ(lay.f0, 512.0f / c.pitch);
    EXPECT_FLOAT_EQ(lay.fs, lay.f0 / float(c.S));
}

INSTANTIATE_TEST_SUITE_P(
    Subframes, HarmonicLayout,
    ::testing::Values(
        // Pitch 8: four harmonics would reach bin 256, so three.
        LayoutCase{"pitch 8 fully voiced", 8.0f, 1.0f, 1, 3, 0, 1, 3, 4},
        LayoutCase{"pitch 8 unvoiced", 8.0f, 0.0f, 1, 3, 0, 33, 99, 0},
        // Pitch 160: 80 harmonics would reach bin 256, so 79; the cut-off gives 80 voiced.
        LayoutCase{"pitch 160 fully voiced", 160.0f, 1.0f, 1, 79, 0, 1, 79, 80},
        LayoutCase{"pitch 159", 159.0f, 0.5f, 1, 79, 0, 1, 79, 39},
        // Pitch 100: 50 harmonics would reach bin 256, so 49.
        LayoutCase{"pitch 100 half voiced", 100.0f, 0.5f, 1, 49, 0, 2, 98, 25},
        LayoutCase{"pitch 100 unvoiced with transmitted phases", 100.0f, 0.0f, 2, 49, 8, 2, 98, 8},
        LayoutCase{"pitch 100 voiced with transmitted phases", 100.0f, 0.857f, 2, 49, 8, 2, 98, 42},
        LayoutCase{"pitch 12 with transmitted phases", 12.0f, 0.0f, 2, 5, 5, 20, 100, 5},
        LayoutCase{"pitch 125 of a concealed frame", 125.0f, 0.0f, 1, 62, 0, 1, 62, 0}),
    tvxtest::NameByLabel{});

TEST(ScSynthesis, NoiseLevelSteps) {
    // Level index: how many of 96, 88, 80, 72, 64 the pitch does not exceed before one it exceeds.
    struct Case {
        float pitch;
        float level;
    };
    for (const Case& c : {Case{97.0f, 3.7298565f}, Case{96.0f, 3.6622577f}, Case{88.5f, 3.6622577f},
                          Case{88.0f, 3.5917907f}, Case{72.0f, 3.4405527f}, Case{64.5f, 3.4405527f},
                          Case{64.0f, 3.358635f}, Case{8.0f, 3.358635f}})
        EXPECT_FLOAT_EQ(fSetKLFactor(c.pitch, 2.0f), 0.5f + c.level - 5.0453186f) << c.pitch;
    EXPECT_FLOAT_EQ(CalcWarpedFreq(80.0f), 80.0f * 1.26953125f);
    EXPECT_FLOAT_EQ(CalcWarpedFreq(200.0f), 200.0f * (1.40234375f - 0.0016021729f * 200.0f) + 1.7890625f);
    // The highest harmonic stays inside the 65-point envelope.
    EXPECT_LT(CalcWarpedFreq(256.0f) * 0.25f, 64.0f);
}

TEST(ScSynthesis, FlatSpectrumHasTheGainAsItsEnvelope) {
    // Zero coefficients: A(z) = 1, so the log amplitude is the gain everywhere and the phase 0.
    const float coefs[12] = {};
    float env[65], phase[65];
    ASSERT_EQ(VoxAskToEnv(coefs, 3.25f, env, phase), VOX_OK);
    for (int i = 0; i < 65; ++i) {
        EXPECT_NEAR(env[i], 3.25f, 1e-5f) << i;
        EXPECT_NEAR(phase[i], 0.0f, 1e-5f) << i;
    }
}

TEST(ScSynthesis, OnePoleEnvelopeFollowsItsResponse) {
    // One reflection coefficient k: A(z) = 1 - k z^-1 (a[1] = -k), so the log amplitude is
    // gain - log2|1 - k e^{-jw}| before the post-filter, which reshapes it but restores its largest
    // value (at 0 Hz for k > 0); the phase of 1/A is -atan2(k sin w, 1 - k cos w).
    struct Case {
        float k, gain;
    };
    for (const Case& c : {Case{0.6f, 2.0f}, Case{-0.4f, 5.5f}, Case{0.2f, -1.0f}}) {
        float coefs[12] = {std::asin(c.k)};
        float env[65], phase[65];
        ASSERT_EQ(VoxAskToEnv(coefs, c.gain, env, phase), VOX_OK);
        const double top = c.gain - std::log2(1.0 - std::fabs(c.k));
        EXPECT_NEAR(*std::max_element(env, env + 64), top, 2e-3) << c.k;
        for (int i : {4, 16, 32, 48, 60}) {
            const double w = 2.0 * M_PI * i / 128.0;
            EXPECT_NEAR(phase[i], -std::atan2(c.k * std::sin(w), 1.0 - c.k * std::cos(w)), 2e-3) << c.k << " " << i;
        }
        EXPECT_EQ(env[64], env[63]);
        EXPECT_EQ(phase[64], phase[63]);
    }
}

TEST(ScOutput, ConversionRoundsAwayFromZeroAndSaturates) {
    struct Case {
        float x;
        int16_t pcm;
    };
    for (const Case& c : {Case{0.5f, 1}, Case{-0.5f, -1}, Case{1.49f, 1}, Case{2.5f, 3}, Case{-2.5f, -3},
                          Case{32766.6f, 32767}, Case{32767.5f, 32767}, Case{40000.0f, 32767},
                          Case{-32768.4f, -32768}, Case{-32768.6f, -32768}, Case{-1e30f, -32768},
                          Case{std::nanf(""), 0}, Case{INFINITY, 32767}})
        EXPECT_EQ(ScToPcm(c.x), c.pcm) << c.x;
}

TEST(ScOutput, HeldAndNewSamples) {
    struct Case {
        const char* label;
        int32_t held, fresh;
        uint16_t out;
        int32_t heldAfter;
    };
    for (const Case& c : {Case{"one frame", 0, 160, 160, 0}, Case{"half a frame", 0, 80, 0, 80},
                          Case{"held half plus half", 80, 80, 160, 0}, Case{"held half plus a frame", 80, 160, 160, 80},
                          Case{"held half and nothing new", 80, 0, 0, 80}, Case{"nothing", 0, 0, 0, 0}}) {
        float save[160];
        int16_t pcm[160];
        for (int i = 0; i < 160; ++i) save[i] = 1000.0f + float(i) + 0.5f;  // held, then new
        for (int i = 0; i < 160; ++i) pcm[i] = -7;
        ASSERT_EQ(PreOutputManagerSC(save, c.held, pcm), VOX_OK);
        for (int i = 0; i < c.held; ++i) EXPECT_EQ(pcm[i], 1001 + i) << c.label;
        // The new samples are written from the front of the save buffer.
        for (int i = 0; i < c.fresh; ++i) save[i] = -2000.0f - float(i);
        int32_t held = c.held;
        uint16_t out = 99;
        ASSERT_EQ(PostOutputManagerSC(save, &held, c.fresh, pcm, &out), VOX_OK) << c.label;
        EXPECT_EQ(out, c.out) << c.label;
        EXPECT_EQ(held, c.heldAfter) << c.label;
        if (out == 160) {
            for (int i = c.held; i < 160; ++i) EXPECT_EQ(pcm[i], -2000 - (i - c.held)) << c.label;
            for (int i = 0; i < held; ++i) EXPECT_EQ(save[i], -2000.0f - float(160 - c.held + i)) << c.label;
        } else if (c.held > 0) {
            // Written back through the 16-bit conversion.
            for (int i = 0; i < c.held; ++i) EXPECT_EQ(save[i], float(1001 + i)) << c.label;
        }
    }
    float save[160] = {};
    int16_t pcm[160];
    int32_t held = 81;
    uint16_t out = 0;
    EXPECT_EQ(PreOutputManagerSC(save, 81, pcm), VOX_CHECK_FAILED);
    EXPECT_EQ(PostOutputManagerSC(save, &held, 80, pcm, &out), VOX_CHECK_FAILED);
}

// One call's worth of the schedule: subframes made, samples delivered, the frame finished, and the
// parameter set of its last subframe (P previous end, M mid, E end).
struct Step {
    int subframes;
    uint16_t samples;
    bool finished;
    char lastSet;
};

struct ScheduleCase {
    std::string label;
    float warp;
    std::vector<Step> steps;
};

class SubframeSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(SubframeSchedule, SetsAndDeliveriesPerCall) {
    // The three sets have pitches 100 (previous end), 64 (mid) and 128 (end), so the fundamental
    // left in the regeneration state tells which set the last subframe used.
    const ScheduleCase& c = GetParam();
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    DEC_MEM_BLK* s = nullptr;
    ASSERT_EQ(VoxInitDecodeSC3(&s), 0);
    SC_PARAM_MBLK p{};
    p.midSet.fPitch = 64.0f;
    p.endSet.fPitch = 128.0f;
    p.fGain = 4.0f;
    s->fFrameWarpFactor = c.warp;
    float env[65] = {}, phase[65] = {};
    int32_t held = 0;
    int16_t pcm[160];
    for (size_t i = 0; i < c.steps.size(); ++i) {
        s->iNewFrame = 0;
        float out[160];
        int count = 0;
        ASSERT_EQ(SubFrameSynth(s, &p, out, env, phase, &count), VOX_OK);
        uint16_t samples = 0;
        ASSERT_EQ(PostOutputManagerSC(out, &held, count, pcm, &samples), VOX_OK);
        const Step& e = c.steps[i];
        EXPECT_EQ(count, 80 * e.subframes) << "call " << i;
        EXPECT_EQ(samples, e.samples) << "call " << i;
        EXPECT_EQ(s->iNewFrame == 1, e.finished) << "call " << i;
        const float f0 = s->hHFRegenMblk->fPitchFreq;
        const char set = f0 == 512.0f / 100.0f ? 'P' : f0 == 512.0f / 64.0f ? 'M' : f0 == 512.0f / 128.0f ? 'E' : '?';
        EXPECT_EQ(set, e.lastSet) << "call " << i;
    }
    VoxFreeDecodeSC3(&s);
}

INSTANTIATE_TEST_SUITE_P(
    Warps, SubframeSchedule,
    ::testing::Values(
        // L = 160: positions 80 and 160 (r 0.5 and 1), then 240 > 160 finishes at 80 again.
        ScheduleCase{"warp 1", 1.0f, {{2, 160, true, 'E'}, {2, 160, true, 'E'}, {2, 160, true, 'E'}}},
        // L = 320: 80, 160 (mid, mid); 240, 320 (end, end).
        ScheduleCase{"warp 2", 2.0f, {{2, 160, false, 'M'}, {2, 160, true, 'E'}, {2, 160, false, 'M'}}},
        // L = 80: position 80 only (end), every call finishes a frame; PCM every second call.
        ScheduleCase{"warp 0.5", 0.5f, {{1, 0, true, 'E'}, {1, 160, true, 'E'}, {1, 0, true, 'E'}}},
        // L = 240: 80, 160 (mid, mid); 240 (end) and 320 > 240 finishes at 80.
        ScheduleCase{"warp 1.5", 1.5f,
                     {{2, 160, false, 'M'}, {1, 0, true, 'E'}, {2, 160, false, 'M'}, {1, 160, true, 'E'}}},
        // L = 120: 80 (r 2/3, mid) finishes at 40; 40 (mid), 120 (end) finishes at 80.
        ScheduleCase{"warp 0.75", 0.75f, {{1, 0, true, 'M'}, {2, 160, true, 'E'}, {1, 160, true, 'M'}, {2, 160, true, 'E'}}},
        // L = 800: 80..160 previous end set, 240..560 mid, 640..800 end.
        ScheduleCase{"warp 5", 5.0f,
                     {{2, 160, false, 'P'},
                      {2, 160, false, 'M'},
                      {2, 160, false, 'M'},
                      {2, 160, false, 'E'},
                      {2, 160, true, 'E'},
                      {2, 160, false, 'P'}}}),
    tvxtest::NameByLabel{});

// Frames of one set of codes, base layer only or with an enhancement layer.
std::vector<ScFrame> steady(int n, uint32_t pitch, uint32_t gain, uint32_t voicing, bool enhancedFrames = false) {
    ScFrame f;
    f.base.pitch = pitch;
    f.base.gain = gain;
    f.base.voicing = voicing;
    if (enhancedFrames) {
        f.enhancement = ScEnhancement{};
        for (size_t k = 0; k < 8; ++k) f.enhancement->phase[k] = tvxtest::quantise_sc_phase(0.7 * double(k));
    }
    return std::vector<ScFrame>(size_t(n), f);
}

// Enhanced frames whose transmitted end phases advance as a steady tone of the coded period does:
// harmonic k turns by k * 2 pi * 160 / T per frame (quantised to the nearest scalar level).
std::vector<ScFrame> coherent(int n, uint32_t pitch, uint32_t gain, uint32_t voicing) {
    std::vector<ScFrame> frames = steady(n, pitch, gain, voicing, true);
    const double period = tvxtest::sc_pitch(pitch);
    for (int i = 0; i < n; ++i)
        for (size_t k = 0; k < 8; ++k) {
            const double phase = std::fmod(0.7 * double(k) + double(k + 1) * 2.0 * M_PI * 160.0 * (i + 1) / period,
                                           2.0 * M_PI);
            frames[size_t(i)].enhancement->phase[k] = tvxtest::quantise_sc_phase(phase);
        }
    return frames;
}

std::vector<double> tail(const std::vector<int16_t>& pcm, size_t n) {
    return tvxtest::to_double(std::span<const int16_t>(pcm).last(n));
}

TEST(ScSpeech, FullVoicingIsPeriodicAtTheCodedPitch) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    struct Case {
        double period;
    };
    for (const Case& c : {Case{80.0}, Case{50.0}, Case{120.0}, Case{33.0}}) {
        for (Variant v : {Variant::SC3, Variant::SC6}) {
            Decoder d(v);
            const uint32_t index = tvxtest::quantise_sc_pitch(c.period);
            const std::vector<int16_t> pcm =
                sctest::decode_stream(d, tvxtest::pack_sc_frames(coherent(20, index, 40, 15)), 20);
            ASSERT_EQ(pcm.size(), 20u * 160u);
            const std::vector<double> x = tail(pcm, 1600);
            double r = 0;
            const int lag = tvxtest::best_lag(x, 20, 150, &r);
            EXPECT_NEAR(lag, tvxtest::sc_pitch(index), 1.0) << sctest::name(v) << " period " << c.period;
            EXPECT_GT(r, 0.9) << sctest::name(v) << " period " << c.period;
        }
    }
}

TEST(ScSpeech, LoudnessRisesWithTheGainIndex) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    for (uint32_t voicing : {15u, 8u}) {
        double last = 0;
        for (uint32_t gain : {10u, 20u, 30u, 40u, 50u}) {
            Decoder d(Variant::SC3);
            const std::vector<int16_t> pcm =
                sctest::decode_stream(d, tvxtest::pack_sc_frames(steady(12, 59, gain, voicing)), 12);
            const double level = tvxtest::rms(tail(pcm, 960));
            EXPECT_GT(level, last * 1.5) << "gain " << gain << " voicing " << voicing;
            last = level;
        }
    }
}

// Decodes frames after setting the unvoiced phases' seed.
std::vector<int16_t> decode_with_seed(const std::vector<ScFrame>& frames, int32_t seed) {
    Decoder d(Variant::SC3);
    d.state()->lUVPhaseRandSeed = seed;
    return sctest::decode_stream(d, tvxtest::pack_sc_frames(frames), int(frames.size()));
}

TEST(ScSpeech, RandomPhasesOnlyWhereTheVoicingLeavesNoise) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    const std::vector<ScFrame> voiced = steady(6, 70, 40, 15);
    EXPECT_EQ(decode_with_seed(voiced, 1), decode_with_seed(voiced, 123456789)) << "voicing 1 draws no phases";
    const std::vector<ScFrame> unvoiced = steady(6, 70, 40, 8);
    EXPECT_NE(decode_with_seed(unvoiced, 1), decode_with_seed(unvoiced, 123456789)) << "voicing 0 is noise";
    // Unvoiced speech is not periodic at the coded pitch.
    const std::vector<int16_t> noise = decode_with_seed(steady(20, 59, 40, 8), 1);
    double r = 0;
    tvxtest::best_lag(tail(noise, 1600), 79, 81, &r);
    EXPECT_LT(r, 0.5);
}

TEST(ScSpeech, Sc6AgainstSc3OnTheSameEnhancedFrames) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    const std::vector<uint8_t> stream = tvxtest::pack_sc_frames(steady(20, 59, 40, 15, true));
    Decoder d3(Variant::SC3), d6(Variant::SC6);
    const std::vector<int16_t> a = sctest::decode_stream(d3, stream, 20);
    const std::vector<int16_t> b = sctest::decode_stream(d6, stream, 20);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b) << "transmitted phases change the waveform";
    const std::vector<double> x = tail(a, 1600), y = tail(b, 1600);
    EXPECT_EQ(tvxtest::best_lag(x, 20, 150), tvxtest::best_lag(y, 20, 150));
    EXPECT_NEAR(tvxtest::rms(y) / tvxtest::rms(x), 1.0, 0.25);
    EXPECT_EQ(d6.state()->iPrevSynthMode, 2);
    EXPECT_EQ(d3.state()->iPrevSynthMode, 1);
}

TEST(ScSpeech, Sc6ReturnsToTransmittedPhasesOnlyAtLowVoicing) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    // Plain frames, then enhanced ones at voicing 0.857, 0.143 (above 0.125) and 0; voicing
    // codes carry the mid-equals-end bit so both sets of a frame have the frame's voicing.
    std::vector<ScFrame> frames = steady(2, 59, 40, 14);
    for (uint32_t voicing : {14u, 9u, 8u, 14u}) {
        const std::vector<ScFrame> one = steady(1, 59, 40, voicing, true);
        frames.push_back(one[0]);
    }
    std::vector<uint8_t> stream = tvxtest::pack_sc_frames(frames);
    const uint16_t end = uint16_t(stream.size());
    stream.push_back(0);
    Feed f(std::move(stream), 0, end);
    Decoder d(Variant::SC6);
    struct Expect {
        int32_t rate, mode;
    };
    const Expect expected[] = {{1, 1}, {1, 1}, {2, 1}, {2, 1}, {2, 2}, {2, 2}};
    for (size_t i = 0; i < 6; ++i) {
        ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        EXPECT_EQ(d.state()->iDecodeRate, expected[i].rate) << "frame " << i;
        EXPECT_EQ(d.state()->iPrevSynthMode, expected[i].mode) << "frame " << i;
    }
}

TEST(ScSpeech, FloorGainFollowsUnvoicedFrames) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    struct Frame {
        uint32_t gain, voicing;
        float floor;
    };
    // Down at once to an unvoiced frame's gain, up by 0.014355 otherwise; voiced frames leave it.
    const float up = 0.014355f;
    const Frame frames[] = {{10, 8, 0.0f + up},
                            {0, 8, -2.678465f},
                            {5, 8, -2.678465f + up},
                            {40, 15, -2.678465f + up},
                            {40, 0, -2.678465f + up}};  // mid voicing is the previous 1: not unvoiced
    std::vector<ScFrame> list;
    for (const Frame& fr : frames) list.push_back(steady(1, 59, fr.gain, fr.voicing)[0]);
    std::vector<uint8_t> stream = tvxtest::pack_sc_frames(list);
    const uint16_t end = uint16_t(stream.size());
    stream.push_back(0);
    Feed f(std::move(stream), 0, end);
    Decoder d(Variant::SC3);
    for (size_t i = 0; i < 5; ++i) {
        ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        EXPECT_FLOAT_EQ(d.state()->pFadeMblk->fFloorGain, frames[i].floor) << "frame " << i;
    }
}

TEST(ScSpeech, MissingFrameIsQuietNoiseAndReadsNothing) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        for (float warp : {1.0f, 2.0f}) {
            Decoder d(v);
            d.set_warp(warp);
            std::vector<uint8_t> stream = tvxtest::pack_sc_frames(steady(8, 59, 50, 8, true));
            const uint16_t end = uint16_t(stream.size());
            stream.push_back(0);
            Feed f(std::move(stream), 0, end);
            std::vector<int16_t> before;
            for (int i = 0; i < 4; ++i)
                do {
                    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
                    before.insert(before.end(), f.pcm.begin(), f.pcm.begin() + f.io.wSamplesOut);
                } while (!d.needs_input());
            const float floor = d.state()->pFadeMblk->fFloorGain;
            const uint16_t readByte = f.io.wReadByte;
            ASSERT_EQ(vciSetInjectSilenceFlagSC(d.get()), VCI_NO_ERROR);
            f.io.wWriteByte = f.io.wReadByte;  // an empty buffer does not matter to a missing frame
            std::vector<int16_t> missing;
            int calls = 0;
            do {
                ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR) << sctest::name(v) << " warp " << warp;
                missing.insert(missing.end(), f.pcm.begin(), f.pcm.begin() + f.io.wSamplesOut);
                EXPECT_EQ(d.state()->iDecodeRate, 1);
                ++calls;
            } while (!d.needs_input() && calls < 5);
            EXPECT_EQ(calls, warp == 1.0f ? 1 : 2);
            EXPECT_EQ(f.io.wReadByte, readByte);
            EXPECT_EQ(d.state()->PrevSet.fPitch, 125.0f);
            EXPECT_EQ(d.state()->PrevSet.fPv, 0.0f);
            EXPECT_EQ(d.state()->pFadeMblk->fFloorGain, floor) << "a missing frame leaves the floor";
            EXPECT_EQ(d.state()->pFadeMblk->iLastFrameState, 0);
            EXPECT_EQ(d.state()->pFadeMblk->iCurrentFrameState, 1);
            // The floor is far below gain 50 (8.085988): the concealed frame is much quieter.
            EXPECT_LT(tvxtest::rms(tail(missing, 80)), 0.1 * tvxtest::rms(tail(before, 320)));
            // The next frame is present again and is read.
            f.io.wWriteByte = end;
            ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
            EXPECT_EQ(f.io.wReadByte, readByte + 16);
        }
    }
}

TEST(ScSpeech, WarpOneDeliversEveryCallAndStretchingKeepsTheTotal) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    struct Case {
        float warp;
        size_t minSamples, maxSamples;
    };
    // 24 frames of 160 samples last 24 * 160 * warp samples; up to one held subframe is missing.
    for (const Case& c : {Case{1.0f, 3840, 3840}, Case{2.0f, 7680, 7680}, Case{0.5f, 1920, 1920},
                          Case{1.5f, 5760 - 80, 5760}, Case{5.0f, 19200, 19200}, Case{0.75f, 2880 - 80, 2880}}) {
        Decoder d(Variant::SC6);
        d.set_warp(c.warp);
        const std::vector<int16_t> pcm =
            sctest::decode_stream(d, tvxtest::pack_sc_frames(steady(24, 70, 40, 12, true)), 24);
        EXPECT_GE(pcm.size(), c.minSamples) << c.warp;
        EXPECT_LE(pcm.size(), c.maxSamples) << c.warp;
        EXPECT_EQ(pcm.size() % 160, 0u);
    }
}

TEST(ScSpeech, NoAllocationPerDecodeCall) {
    for (Variant v : {Variant::SC3, Variant::SC6}) {
        Decoder d(v);
        d.set_warp(1.5f);
        std::vector<ScFrame> frames = steady(10, 70, 40, 12, true);
        for (size_t i = 0; i < frames.size(); i += 3) frames[i].enhancement.reset();
        std::vector<uint8_t> stream = tvxtest::pack_sc_frames(frames);
        const uint16_t end = uint16_t(stream.size());
        stream.push_back(0);
        Feed f(std::move(stream), 0, end);
        tvxtest::AllocationCounter counter;
        for (int i = 0; i < 14; ++i) ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        ASSERT_EQ(vciSetInjectSilenceFlagSC(d.get()), VCI_NO_ERROR);
        ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
        EXPECT_EQ(counter.count(), 0u) << sctest::name(v);
    }
}

TEST(ScSpeech, PlaceholderCodebooksDecodeEveryRandomFrame) {
    // The shipped set with random bits: no status but 0, samples within 16 bits by construction.
    std::vector<uint8_t> stream(8 * 300);
    uint32_t x = 12345;
    for (uint8_t& b : stream) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    for (size_t i = 7; i < stream.size(); i += 8) stream[i] &= 0x7F;  // base layers only
    Decoder d(Variant::SC3);
    const std::vector<int16_t> pcm = sctest::decode_stream(d, stream, 300);
    EXPECT_EQ(pcm.size(), 300u * 160u);
}

}  // namespace

namespace {

TEST(ScSpeech, BaseLayerAloneDecidesWhatSc3Plays) {
    // An SC3 decoder skips enhancement layers; an SC6 decoder given no enhancement plays what SC3
    // plays, since it then synthesises with model phases from the base layer alone.
    std::vector<ScFrame> plain;
    for (int i = 0; i < 12; ++i) {
        ScFrame f;
        f.base.pitch = tvxtest::quantise_sc_pitch(50.0 + 3.0 * i);
        f.base.gain = 30 + uint32_t(i);
        f.base.voicing = i % 4 == 3 ? 8u : 13u;
        f.base.envelope = {uint32_t(i), 3, 5, 7, 9, 1, 2, 3, uint32_t(31 - i), 4};
        plain.push_back(f);
    }
    std::vector<ScFrame> enhanced = plain;
    for (size_t i = 0; i < enhanced.size(); ++i) {
        enhanced[i].enhancement = ScEnhancement{};
        enhanced[i].enhancement->refinement = {uint32_t(i % 8), 7};
        for (size_t k = 0; k < 8; ++k) enhanced[i].enhancement->phase[k] = uint32_t(17 * i + 5 * k) % 128;
    }
    Decoder a(Variant::SC3), b(Variant::SC3), c(Variant::SC6);
    const std::vector<int16_t> fromPlain = sctest::decode_stream(a, tvxtest::pack_sc_frames(plain), 12);
    const std::vector<int16_t> fromEnhanced = sctest::decode_stream(b, tvxtest::pack_sc_frames(enhanced), 12);
    const std::vector<int16_t> sc6Plain = sctest::decode_stream(c, tvxtest::pack_sc_frames(plain), 12);
    EXPECT_EQ(fromPlain.size(), 12u * 160u);
    EXPECT_EQ(fromPlain, fromEnhanced);
    EXPECT_EQ(fromPlain, sc6Plain);
}

TEST(ScSpeech, SkippedAndRepeatedFrameSignals) {
    sctest::CodebookScope scope(sctest::mean_only_codebooks());
    Decoder d(Variant::SC6);
    std::vector<uint8_t> stream = tvxtest::pack_sc_frames(steady(6, 59, 40, 15, true));
    const uint16_t end = uint16_t(stream.size());
    stream.push_back(0);
    Feed f(std::move(stream), 0, end);
    DEC_MEM_BLK* s = d.state();
    ASSERT_EQ(vciSetRepeatFrameFlagSC(d.get()), VCI_NO_ERROR);
    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
    EXPECT_EQ(s->iRepeatCount, 1);
    EXPECT_EQ(s->iRepeatFrame, 0);
    EXPECT_EQ(s->iResetPhase, 0) << "no reset while repeating";
    ASSERT_EQ(vciSetRepeatFrameFlagSC(d.get()), VCI_NO_ERROR);
    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
    EXPECT_EQ(s->iRepeatCount, 2);
    // The first frame after repeats re-anchors the phase tracks, at its first subframe.
    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
    EXPECT_EQ(s->iRepeatCount, 0);
    EXPECT_EQ(s->iResetPhase, 0);
    ASSERT_EQ(vciSetFramesSkippedSC(d.get(), 3), VCI_NO_ERROR);
    EXPECT_EQ(s->iFramesSkipped, 3);
    d.set_warp(5.0f);  // the first two subframes use the previous end set and keep the reset
    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
    EXPECT_EQ(s->iFramesSkippedNow, 3);
    EXPECT_EQ(s->iFramesSkipped, 0);
    EXPECT_EQ(s->iResetPhase, 1);
    ASSERT_EQ(d.decode(&f.io), VCI_NO_ERROR);
    EXPECT_EQ(s->iResetPhase, 0);
}

}  // namespace
