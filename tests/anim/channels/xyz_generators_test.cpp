// The XYZ channel with its generators: rotations in all nine angle orders as products of
// single-axis turns, the generator records and the slots their axes choose, seeking, stretching,
// scale steps from 0 or to infinity, and generators that end before the channel.
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"

#include "support/anim/ChannelRecords.h"
#include "support/anim/GeneratorChannelRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/scene/ParticleRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::anim::kChannelRotation;
using tvx::anim::kChannelScale;
using tvx::anim::kChannelTranslation;

using M3 = std::array<std::array<float, 3>, 3>;

// A right-handed turn about x (0), y (1) or z (2) for column vectors, written out by hand.
M3 turn(int axis, float a) {
    const float c = std::cos(a), s = std::sin(a);
    switch (axis) {
        case 0: return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
        case 1: return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
        default: return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
    }
}

M3 product(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}

Mat16 widen(const M3& m) {
    return {m[0][0], m[0][1], m[0][2], 0, m[1][0], m[1][1], m[1][2], 0, m[2][0], m[2][1], m[2][2], 0, 0, 0, 0, 1};
}

// A static generator record for the slot: amount over duration ms.
Bytes static_generator(uint32_t axis, float amount, double duration) {
    return generator_record("7452", static_7450(axis, amount, duration));
}

std::unique_ptr<CTvx_MotionXYZ> loaded(const ChannelRecord& r, uint8_t type = kChannelRotation) {
    auto c = std::make_unique<CTvx_MotionXYZ>(type);
    EXPECT_TRUE(load_channel(c.get(), r.bytes()));
    return c;
}

// The clone an action run makes of the stored channel, started.
std::unique_ptr<CTvx_MotionXYZ> started_clone(CTvx_MotionXYZ& stored) {
    std::unique_ptr<CTvx_MotionXYZ> c(static_cast<CTvx_MotionXYZ*>(stored.Clone()));
    c->Play();
    return c;
}

TEST(XYZGenerators, EveryAngleOrderTurnsByTheProductOfItsThreeAxes) {
    // The axes of each order, first to third.
    const int axes[9][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2}};
    const float amounts[3] = {0.3f, -0.5f, 0.7f};
    for (uint8_t order = 0; order < 9; ++order) {
        ChannelRecord r;
        r.record(tag("7443"), angle_order_body(order));
        for (uint32_t slot = 0; slot < 3; ++slot) r.raw(static_generator(slot, amounts[slot], 100.0));
        r.end();
        std::unique_ptr<CTvx_MotionXYZ> stored = loaded(r);
        // Each run of the action turns in the order its record stores.
        std::unique_ptr<CTvx_MotionXYZ> c = started_clone(*stored);
        c->SetTime(1000.0f);
        c->SetTime(1100.0f);
        const M3 expected = product(product(turn(axes[order][0], amounts[0]), turn(axes[order][1], amounts[1])),
                                    turn(axes[order][2], amounts[2]));
        EXPECT_TRUE(matrix_near(c->GetCurrentTransform(true), widen(expected), 2e-6f)) << "order " << int(order);
    }
}

TEST(XYZGenerators, GeneratorRecordsFillTheSlotsTheirAxesName) {
    PeriodicFields saw;
    saw.axis = 1;
    saw.type = tvx::anim::kGeneratorRisingSaw;
    saw.sustain_amplitude = 2.0f;
    const std::vector<Bytes> periodic{periodic_7450(saw), periodic_7463(0, 0)};
    ChannelBase looping;
    looping.loop = 1;
    looping.repeat = 3;
    ChannelRecord r;
    r.raw(generator_record("7451", periodic))
        .raw(static_generator(2, 5.0f, 400.0))
        .raw(generator_record("7453", random_7463(0, 0.25f, 0.25f, 0.0f)))
        // No kind reads "7454", and an axis beyond the slots adds nothing.
        .raw(generator_record("7454", static_7450(2, 9.0f, 9.0)))
        .raw(static_generator(3, 7.0f, 50.0))
        .raw(static_generator(0xFFFFFFFF, 7.0f, 50.0))
        .base(looping)
        .end();
    std::unique_ptr<CTvx_MotionXYZ> c = loaded(r);
    ASSERT_EQ(c->GetValue(0)->GetType(), tvx::anim::kGeneratorRandom);
    ASSERT_EQ(c->GetValue(1)->GetType(), tvx::anim::kGeneratorRisingSaw);
    ASSERT_EQ(c->GetValue(2)->GetType(), tvx::anim::kGeneratorStatic);
    EXPECT_EQ(static_cast<CTvx_StaticValue*>(c->GetValue(2))->GetAmount(), 5.0f);
    // The periodic record's phases (1000 ms of sustain) are the longest.
    EXPECT_EQ(c->GetDuration(), 1000.0f);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(c->GetValue(i)->GetLoop()) << i;
        EXPECT_EQ(c->GetValue(i)->GetRepeatCount(), 3) << i;
    }
}

TEST(XYZGenerators, TheSharedSettingsReachTheGeneratorsWhicheverRecordComesFirst) {
    ChannelBase settings;
    settings.oscillate = 1;
    settings.repeat = 4;
    for (bool base_first : {true, false}) {
        ChannelRecord r;
        if (base_first) r.base(settings);
        for (uint32_t slot = 0; slot < 3; ++slot) r.raw(static_generator(slot, 1.0f, 100.0));
        if (!base_first) r.base(settings);
        r.end();
        std::unique_ptr<CTvx_MotionXYZ> c = loaded(r, kChannelTranslation);
        for (int16_t i = 0; i < 3; ++i) {
            EXPECT_TRUE(c->GetValue(i)->GetOscillate()) << base_first;
            EXPECT_EQ(c->GetValue(i)->GetRepeatCount(), 4) << base_first;
        }
    }
}

TEST(XYZGenerators, SeekingHandsOutTheWholeChangeFromTheStart) {
    ChannelRecord r;
    r.raw(static_generator(0, 10.0f, 100.0)).raw(static_generator(1, -4.0f, 100.0)).end();
    std::unique_ptr<CTvx_MotionXYZ> stored = loaded(r, kChannelTranslation);
    std::unique_ptr<CTvx_MotionXYZ> c = started_clone(*stored);
    // Right after the start, and again after the channel has run on to its end.
    c->SeekTime(50.0f);
    EXPECT_TRUE(matrix_near(c->GetCurrentTransform(true), translation(5.0f, -2.0f, 0.0f), 1e-6f));
    c->SetTime(0.0f);
    c->SetTime(80.0f);
    c->SeekTime(50.0f);
    EXPECT_TRUE(matrix_near(c->GetCurrentTransform(true), translation(5.0f, -2.0f, 0.0f), 1e-6f));
}

TEST(XYZGenerators, StretchGivesEachGeneratorItsShareOfTheNewDuration) {
    PeriodicFields wave;
    wave.axis = 2;
    ChannelRecord r;
    r.raw(static_generator(0, 1.0f, 500.0)).raw(static_generator(1, 1.0f, 0.0)).raw(generator_record("7451", periodic_7450(wave))).end();
    std::unique_ptr<CTvx_MotionXYZ> c = loaded(r);
    ASSERT_EQ(c->GetDuration(), 1000.0f);
    c->StretchDuration(-1.0f);
    EXPECT_EQ(c->GetDuration(), 1000.0f) << "a negative length changes nothing";
    // Shares of 1000: 500 -> 1000, 0 stays, the periodic's longest phase (its sustain) -> 2000.
    c->StretchDuration(2000.0f);
    EXPECT_EQ(c->GetValue(0)->GetDuration(), 1000.0f);
    EXPECT_EQ(c->GetValue(1)->GetDuration(), 0.0f);
    EXPECT_EQ(static_cast<CTvx_PeriodicValue*>(c->GetValue(2))->GetSustainTime(), 2000.0f);
    EXPECT_EQ(c->GetDuration(), 2000.0f);
}

TEST(XYZGenerators, AScaleStepWithoutAFiniteRatioKeepsThatAxis) {
    // Untimed generators hand out their amount every step; x goes 1e-30, 1e30, 2e30.
    CTvx_MotionXYZ c(kChannelScale);
    c.SetLoop(true);
    for (int16_t i = 0; i < 3; ++i) {
        auto* g = new CTvx_StaticValue();
        g->SetTimed(false);
        g->SetAmount(1.0f);
        c.SetValue(g, i);
    }
    auto* x = static_cast<CTvx_StaticValue*>(c.GetValue(0));
    c.Play();
    const float values[] = {1e-30f, 1e30f, 2e30f};
    // 1e-30 / 1; 1e30 / 1e-30 overflows, so 1; then 2e30 / 1e30.
    const float factors[] = {1e-30f, 1.0f, 2.0f};
    for (int step = 0; step < 3; ++step) {
        x->SetAmount(values[step]);
        c.SetTime(float(step) * 10.0f);
        EXPECT_EQ(c.GetCurrentTransform(true)(0, 0), factors[step]) << step;
        EXPECT_EQ(c.GetCurrentTransform(true)(1, 1), 1.0f);
    }
}

TEST(XYZGenerators, AGeneratorThatEndsFirstAddsNothingMore) {
    // x: 10 over 100 ms; y: 30 over 300 ms. Steps of 75 ms: x ends inside the step to 150, and
    // the node must stop at 10, not go on by the last increment.
    ChannelRecord r;
    r.raw(static_generator(0, 10.0f, 100.0)).raw(static_generator(1, 30.0f, 300.0)).end();
    std::unique_ptr<CTvx_MotionXYZ> stored = loaded(r, kChannelTranslation);
    std::unique_ptr<CTvx_MotionXYZ> c = started_clone(*stored);
    float x = 0.0f, y = 0.0f;
    for (float t : {0.0f, 75.0f, 150.0f, 225.0f, 300.0f}) {
        c->SetTime(t);
        x += c->GetCurrentTransform(true)(0, 3);
        y += c->GetCurrentTransform(true)(1, 3);
    }
    EXPECT_FLOAT_EQ(x, 10.0f);
    EXPECT_FLOAT_EQ(y, 30.0f);
}

}  // namespace
