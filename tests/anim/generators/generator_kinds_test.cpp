// The periodic and random value generators: waveforms, envelope phases, period sweeps, phase,
// absolute and positive-only shaping, the infinite sustain, the setters and the stretch, angle
// reduction at huge times, random ranges and repeatability, and the delta of a finished generator.
#include "anim/generators/ValueGenerator.h"

#include "support/fileformat/MemoryReader.h"
#include "support/scene/ParticleRecords.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using namespace tvx::anim;

// A generator body of one record.
tvxtest::Bytes one_record(tvxtest::Bytes record) { return tvxtest::generator_payload(std::vector<tvxtest::Bytes>{std::move(record)}); }

// One second of sustain at amplitude 1, one wave a second: the waveform itself is the output.
void plain_wave(CTvx_PeriodicValue& g, uint8_t type) {
    g.ChangeType(type);
    g.SetSustainAmplitude(1.0f);
}

// A square wave a quarter turn ahead over a very long period: 1 throughout, so the output shows
// the envelope itself.
void flat_wave(CTvx_PeriodicValue& g) {
    g.ChangeType(kGeneratorSquare);
    g.SetPeriod(1e6f);
    g.SetPhase(90.0f);
}

// The output at time position t of a generator started at 0.
float at(CTvx_ValueGenerator& g, float t) {
    g.HardReset();
    g.Play();
    g.SetTime(0.0f);
    g.SetTime(t);
    return g.GetValue(false);
}

struct WaveCase {
    const char* label;
    uint8_t type;
    float t;
    float value;
};

// Hand-worked from the waveform rules, one wave per 1000 ms (angle 2*pi*t/1000): sine
// sin(angle); square 0 at 0, pi and 2*pi, else 1 below pi and -1 above; triangle rising to 1 at
// pi/2, 0 at pi, -1 at 3*pi/2; rising saw angle/2*pi; falling saw 1 - angle/2*pi. The end of the
// wave (2*pi) reduces to 0.
const WaveCase kWaves[] = {
    {"SineStart", kGeneratorSine, 0, 0},
    {"SineEighth", kGeneratorSine, 125, 0.70710678f},
    {"SineQuarter", kGeneratorSine, 250, 1},
    {"SineThreeQuarters", kGeneratorSine, 750, -1},
    {"SquareStartIsZero", kGeneratorSquare, 0, 0},
    {"SquareFirstHalf", kGeneratorSquare, 125, 1},
    {"SquareAtPiIsZero", kGeneratorSquare, 500, 0},
    {"SquareSecondHalf", kGeneratorSquare, 750, -1},
    {"SquareAtTwoPiIsZero", kGeneratorSquare, 1000, 0},
    {"TriangleEighth", kGeneratorTriangle, 125, 0.5f},
    {"TriangleQuarter", kGeneratorTriangle, 250, 1},
    {"TriangleThreeEighths", kGeneratorTriangle, 375, 0.5f},
    {"TriangleAtPiIsZero", kGeneratorTriangle, 500, 0},
    {"TriangleFiveEighths", kGeneratorTriangle, 625, -0.5f},
    {"TriangleThreeQuarters", kGeneratorTriangle, 750, -1},
    {"RisingSawQuarter", kGeneratorRisingSaw, 250, 0.25f},
    {"RisingSawThreeQuarters", kGeneratorRisingSaw, 750, 0.75f},
    {"RisingSawEndWrapsToZero", kGeneratorRisingSaw, 1000, 0},
    {"FallingSawStart", kGeneratorFallingSaw, 0, 1},
    {"FallingSawQuarter", kGeneratorFallingSaw, 250, 0.75f},
    {"FallingSawThreeQuarters", kGeneratorFallingSaw, 750, 0.25f},
};

void PrintTo(const WaveCase& c, std::ostream* os) { *os << c.label; }

class Waveform : public ::testing::TestWithParam<WaveCase> {};

TEST_P(Waveform, FollowsTheWaveRules) {
    const WaveCase& c = GetParam();
    CTvx_PeriodicValue g;
    plain_wave(g, c.type);
    EXPECT_NEAR(at(g, c.t), c.value, 2e-6f);
    // The delta is measured from the value at the start of the wave, or from 0 in the first step.
    const float before = c.t > 0 && c.type == kGeneratorFallingSaw ? 1.0f : 0.0f;
    EXPECT_NEAR(g.GetValue(true), c.value - before, 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(Generators, Waveform, ::testing::ValuesIn(kWaves), tvxtest::NameByLabel());

struct EnvelopeCase {
    const char* label;
    float t;
    float value;
};

// Attack 100 ms from 1 to the sustain's 3, sustain 200 ms at 3, decay 100 ms from 3 down to 0.5,
// on a wave that stays at 1, with offset 0.25 and gain 2: out = (e + 0.25) * 2 where e is
// attack 1 + 2*t/100; sustain 3; decay 0.5 + 2.5*(100 - (t - 300))/100.
const EnvelopeCase kEnvelope[] = {
    {"AttackStart", 0, 2.5f},   {"AttackMiddle", 50, 4.5f}, {"AttackEnd", 100, 6.5f}, {"Sustain", 200, 6.5f},
    {"SustainEnd", 300, 6.5f},  {"DecayMiddle", 350, 4.0f}, {"DecayEnd", 400, 1.5f},
};

void PrintTo(const EnvelopeCase& c, std::ostream* os) { *os << c.label; }

class Envelope : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(Envelope, ShapesTheWaveInItsThreePhases) {
    const EnvelopeCase& c = GetParam();
    CTvx_PeriodicValue g;
    flat_wave(g);
    g.SetAttackTime(100.0f);
    g.SetSustainTime(200.0f);
    g.SetDecayTime(100.0f);
    g.SetAttackAmplitude(1.0f);
    g.SetSustainAmplitude(3.0f);
    g.SetDecayAmplitude(0.5f);
    g.SetAmplitudeOffset(0.25f);
    g.SetAmplitudeGain(2.0f);
    ASSERT_EQ(g.GetDuration(), 400.0f);
    EXPECT_NEAR(at(g, c.t), c.value, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Generators, Envelope, ::testing::ValuesIn(kEnvelope), tvxtest::NameByLabel());

TEST(PeriodicValue, AZeroAttackStartsAtTheAttackAmplitudeOrElseTheSustain) {
    struct Case {
        float attack_amplitude;
        float expected;
    };
    for (const Case& c : {Case{2.0f, 2.0f}, Case{0.0f, 3.0f}}) {
        CTvx_PeriodicValue g;
        flat_wave(g);
        g.SetAttackAmplitude(c.attack_amplitude);
        g.SetSustainAmplitude(3.0f);
        EXPECT_FLOAT_EQ(at(g, 0.0f), c.expected) << c.attack_amplitude;
    }
}

TEST(PeriodicValue, ASweptPeriodIsUsedForTheWholeElapsedTime) {
    // Rising saw, period 100 sweeping to 300 over 1000 ms: p = 100 + 200*t/1000 and the output
    // is the fraction of t/p.
    struct Case {
        float t;
        float value;
    };
    const Case cases[] = {{0, 0}, {250, 2.0f / 3.0f}, {500, 0.5f}, {1000, 1.0f / 3.0f}};
    for (const Case& c : cases) {
        CTvx_PeriodicValue g;
        plain_wave(g, kGeneratorRisingSaw);
        g.SetDampingLock(false);
        g.SetPeriod(100.0f);
        g.SetFinalPeriod(300.0f);
        EXPECT_NEAR(at(g, c.t), c.value, 1e-5f) << c.t;
    }
}

TEST(PeriodicValue, ANegativePhaseGivesNegativeAnglesEarlyInThePeriod) {
    struct Case {
        const char* label;
        uint8_t type;
        float phase;
        float value;
    };
    // At t = 0 the angle is the phase itself, not raised into 0 ... 2*pi.
    const Case cases[] = {
        {"SquareIsOne", kGeneratorSquare, -90, 1},
        {"TriangleQuarterBelow", kGeneratorTriangle, -90, -1},
        {"TriangleDownToMinusTwo", kGeneratorTriangle, -180, -2},
        {"SineQuarterAhead", kGeneratorSine, 90, 1},
    };
    for (const Case& c : cases) {
        CTvx_PeriodicValue g;
        plain_wave(g, c.type);
        g.SetPhase(c.phase);
        EXPECT_NEAR(at(g, 0.0f), c.value, 1e-6f) << c.label;
    }
}

TEST(PeriodicValue, AbsoluteFoldsAndPositiveOnlyCutsTheNegativeHalf) {
    struct Case {
        bool absolute;
        bool positive;
        float at250;
        float at750;
    };
    const Case cases[] = {{false, false, 1, -1}, {true, false, 1, 1}, {false, true, 1, 0}};
    for (const Case& c : cases) {
        CTvx_PeriodicValue g;
        plain_wave(g, kGeneratorSine);
        g.SetAbsolute(c.absolute);
        g.SetPositive(c.positive);
        EXPECT_NEAR(at(g, 250.0f), c.at250, 1e-6f);
        EXPECT_NEAR(at(g, 750.0f), c.at750, 1e-6f) << c.absolute << c.positive;
    }
}

TEST(PeriodicValue, AnInfiniteEnvelopeStaysInItsSustainOnceReached) {
    // Attack, sustain and decay 100 ms each; the wave is 1 throughout; decay amplitude 0.
    CTvx_PeriodicValue g;
    flat_wave(g);
    g.SetAttackTime(100.0f);
    g.SetSustainTime(100.0f);
    g.SetDecayTime(100.0f);
    g.SetSustainAmplitude(4.0f);
    g.SetInfinite(true);
    g.SetTime(0.0f);
    g.SetTime(150.0f);
    EXPECT_TRUE(g.GetSustainReached());
    g.SetTime(250.0f);
    EXPECT_FLOAT_EQ(g.GetValue(false), 4.0f) << "held in the sustain";
    // A full reset leaves the sustain: straight to 250 is the decay, 4 * 50/100.
    g.Reset(false);
    EXPECT_FALSE(g.GetSustainReached());
    g.SetTime(1000.0f);
    g.SetTime(1250.0f);
    EXPECT_FLOAT_EQ(g.GetValue(false), 2.0f);
}

TEST(PeriodicValue, TheDeadTimeHoldsTheEndValue) {
    CTvx_PeriodicValue g;
    plain_wave(g, kGeneratorRisingSaw);
    g.SetSustainTime(200.0f);
    g.SetDeadTime(100.0f);
    ASSERT_EQ(g.GetDuration(), 300.0f);
    g.SetTime(0.0f);
    g.SetTime(200.0f);
    const float end = g.GetValue(false);
    EXPECT_NEAR(end, 0.2f, 1e-6f);
    for (float t : {250.0f, 300.0f}) {
        g.SetTime(t);
        EXPECT_EQ(g.GetValue(false), end);
        EXPECT_EQ(g.GetValue(true), 0.0f) << t;
    }
}

TEST(PeriodicValue, StretchMakesTheLongestPhaseTheGivenLength) {
    CTvx_PeriodicValue g;
    g.SetAttackTime(100.0f);
    g.SetSustainTime(1000.0f);
    g.SetDecayTime(100.0f);
    g.StretchDuration(600.0f);
    EXPECT_FLOAT_EQ(g.GetAttackTime(), 60.0f);
    EXPECT_FLOAT_EQ(g.GetSustainTime(), 600.0f);
    EXPECT_FLOAT_EQ(g.GetDecayTime(), 60.0f);
    EXPECT_FLOAT_EQ(g.GetDuration(), 720.0f);
    // Untimed, the periodic kind still stretches; its duration ignores a duration of its own.
    g.SetTimed(false);
    g.StretchDuration(300.0f);
    EXPECT_FLOAT_EQ(g.GetSustainTime(), 300.0f);
    g.SetDuration(5.0f);
    EXPECT_FLOAT_EQ(g.GetDuration(), 360.0f);
    // Zero empties the phases and keeps the duration.
    g.StretchDuration(0.0f);
    EXPECT_EQ(g.GetAttackTime(), 0.0f);
    EXPECT_EQ(g.GetSustainTime(), 0.0f);
    EXPECT_EQ(g.GetDecayTime(), 0.0f);
    EXPECT_FLOAT_EQ(g.GetDuration(), 360.0f);
}

TEST(PeriodicValue, SettersKeepTheirRules) {
    CTvx_PeriodicValue g;
    // With the damping lock both periods follow; below 1 ms is 1 ms.
    g.SetPeriod(0.25f);
    EXPECT_EQ(g.GetPeriod(), 1.0f);
    EXPECT_EQ(g.GetFinalPeriod(), 1.0f);
    g.SetFinalPeriod(40.0f);
    EXPECT_EQ(g.GetPeriod(), 40.0f);
    g.SetDampingLock(false);
    g.SetFinalPeriod(80.0f);
    EXPECT_EQ(g.GetPeriod(), 40.0f);
    EXPECT_EQ(g.GetFinalPeriod(), 80.0f);
    g.SetPhase(400.0f);
    EXPECT_EQ(g.GetPhase(), 180.0f);
    g.SetPhase(-400.0f);
    EXPECT_EQ(g.GetPhase(), -180.0f);
    g.SetAbsolute(true);
    g.SetPositive(true);
    EXPECT_FALSE(g.GetAbsolute());
    EXPECT_TRUE(g.GetPositive());
    g.SetAbsolute(true);
    EXPECT_FALSE(g.GetPositive());
    for (uint8_t type : {uint8_t(0), uint8_t(6), uint8_t(8), uint8_t(200)}) {
        g.ChangeType(type);
        EXPECT_EQ(g.GetType(), kGeneratorSine) << int(type);
    }
    g.ChangeType(kGeneratorFallingSaw);
    EXPECT_EQ(g.GetType(), kGeneratorFallingSaw);
    // The phase times with a dead time make the duration.
    g.SetDeadTime(5.0f);
    g.SetAttackTime(10.0f);
    g.SetSustainTime(20.0f);
    g.SetDecayTime(30.0f);
    EXPECT_EQ(g.GetDuration(), 65.0f);
    EXPECT_EQ(g.QueryDomain(10.0f), 0);
    EXPECT_EQ(g.QueryDomain(30.0f), 1);
    EXPECT_EQ(g.QueryDomain(30.5f), 2);
    // gain * (largest amplitude magnitude + offset magnitude) = 2 * (3 + 0.5)
    g.SetAttackAmplitude(-3.0f);
    g.SetSustainAmplitude(2.0f);
    g.SetDecayAmplitude(1.0f);
    g.SetAmplitudeOffset(-0.5f);
    g.SetAmplitudeGain(2.0f);
    EXPECT_EQ(g.GetMaxAmplitude(), 7.0f);
}

TEST(PeriodicValue, HugeTimesAndTinyPeriodsReduceTheAngleInOneStep) {
    struct Case {
        const char* label;
        double sustain;
        float period;
        float t;
    };
    // A subtraction loop would run for hours on these angles.
    const Case cases[] = {{"HoursOfOneMillisecondPeriods", 1e12, 0.001f, 3e11f},
                          {"LargestTime", 1e300, 1.0f, 3e38f},
                          {"TinyPeriodFromTheRecord", 1e9, 1e-30f, 5e8f}};
    for (const Case& c : cases) {
        tvxtest::PeriodicFields f;
        f.sustain_time = c.sustain;
        f.sustain_amplitude = 1.0f;
        f.period = c.period;
        f.final_period = c.period;
        CTvx_PeriodicValue g;
        tvxtest::SizedRecord r(one_record(tvxtest::periodic_7450(f)));
        ASSERT_TRUE(g.Load(&r.record));
        ASSERT_EQ(g.GetPeriod(), 1.0f) << c.label;
        const auto start = std::chrono::steady_clock::now();
        g.SetTime(0.0f);
        g.SetTime(c.t);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.label;
        const float v = g.GetValue(false);
        EXPECT_TRUE(std::isnan(v) || (v >= -1.0f && v <= 1.0f)) << c.label << " " << v;
    }
    // In the usual range the remainder is exactly one subtraction of 2*pi: 1.25 waves is a
    // quarter wave.
    CTvx_PeriodicValue g;
    plain_wave(g, kGeneratorRisingSaw);
    g.SetSustainTime(2000.0f);
    EXPECT_NEAR(at(g, 1250.0f), 0.25f, 1e-6f);
}

TEST(PeriodicValue, ResetsClearTheOutputAndTheSustain) {
    CTvx_PeriodicValue g;
    plain_wave(g, kGeneratorSine);
    g.SetInfinite(true);
    g.SetTime(0.0f);
    g.SetTime(250.0f);
    ASSERT_TRUE(g.GetSustainReached());
    g.Reset(true);
    EXPECT_NEAR(g.GetValue(false), 1.0f, 1e-6f) << "a wrap keeps the last output";
    EXPECT_TRUE(g.GetSustainReached());
    g.HardReset();
    EXPECT_EQ(g.GetValue(false), 0.0f);
    EXPECT_EQ(g.GetValue(true), 0.0f);
    EXPECT_FALSE(g.GetSustainReached());
}

// ---- random ----

std::vector<float> draws(CTvx_RandomValue& g, int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
        g.SetTime(float(i) * 10.0f);
        EXPECT_EQ(g.GetValue(false), g.GetValue(true)) << "a random value is its own delta";
        out.push_back(g.GetValue(false));
    }
    return out;
}

TEST(RandomValue, DrawsWithinTheRangeAndRepeatsAfterAReset) {
    struct Case {
        float minimum;
        float maximum;
    };
    // The range is taken either way round.
    for (const Case& c : {Case{-1.5f, 1.5f}, Case{4.0f, 2.0f}, Case{0.0f, 1e-3f}}) {
        tvxtest::SizedRecord r(one_record(tvxtest::random_7463(0, c.minimum, c.maximum, 1000.0f)));
        CTvx_RandomValue g;
        ASSERT_TRUE(g.Load(&r.record));
        g.Reset(false);
        const std::vector<float> first = draws(g, 40);
        const float low = std::fmin(c.minimum, c.maximum), high = std::fmax(c.minimum, c.maximum);
        for (float v : first) {
            EXPECT_GE(v, low);
            EXPECT_LE(v, high);
        }
        // Not a constant: forty draws of a uniform generator are not all equal.
        EXPECT_NE(*std::min_element(first.begin(), first.end()), *std::max_element(first.begin(), first.end()));
        g.Reset(false);
        EXPECT_EQ(draws(g, 40), first) << c.minimum;
    }
}

TEST(RandomValue, EqualBoundsHandOutThatValueForEver) {
    tvxtest::SizedRecord r(one_record(tvxtest::random_7463(0, 2.5f, 2.5f, 100.0f)));
    CTvx_RandomValue g;
    ASSERT_TRUE(g.Load(&r.record));
    g.SetDeadTime(50.0f);
    for (float t : {0.0f, 70.0f, 140.0f}) {
        g.SetTime(t);
        EXPECT_EQ(g.GetValue(false), 2.5f);
        EXPECT_EQ(g.GetValue(true), 2.5f) << t;
    }
}

TEST(RandomValue, TheDeadTimeHoldsTheLastDraw) {
    // 100 ms of draws, then 50 ms held.
    CTvx_RandomValue g;
    g.SetDuration(100.0f);
    g.SetDeadTime(50.0f);
    g.SetTime(0.0f);
    g.SetTime(90.0f);
    const float last = g.GetValue(false);
    for (float t : {120.0f, 140.0f}) {
        g.SetTime(t);
        EXPECT_EQ(g.GetValue(false), last);
        EXPECT_EQ(g.GetValue(true), 0.0f) << t;
    }
}

// ---- finished generators ----

TEST(ValueGenerator, AFinishedGeneratorHandsOutNoFurtherChange) {
    // Static 6 over 300 ms, steps of 125: 2.5, 5, then the end clamps to 300 (6, delta 1) and the
    // generator finishes; later steps keep the value and hand out delta 0.
    CTvx_StaticValue s;
    s.SetAmount(6.0f);
    s.SetDuration(300.0f);
    CTvx_PeriodicValue p;
    plain_wave(p, kGeneratorRisingSaw);
    p.SetSustainTime(300.0f);
    for (CTvx_ValueGenerator* g : {static_cast<CTvx_ValueGenerator*>(&s), static_cast<CTvx_ValueGenerator*>(&p)}) {
        g->SetTime(0.0f);
        g->SetTime(125.0f);
        g->SetTime(250.0f);
        EXPECT_FALSE(g->SetTime(375.0f));
        ASSERT_TRUE(g->IsDoomed());
        const float end = g->GetValue(false);
        EXPECT_NE(g->GetValue(true), 0.0f) << "the last step still moves";
        EXPECT_FALSE(g->SetTime(500.0f));
        EXPECT_EQ(g->GetValue(true), 0.0f);
        EXPECT_EQ(g->GetValue(false), end);
    }
}

}  // namespace
