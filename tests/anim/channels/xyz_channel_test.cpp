// The XYZ channel: its types, angle orders and slots, the settings it hands its generators, the
// per-frame change it makes for rotation, translation and scale, resets, the clone and its
// angle-order record.
#include "anim/channels/MotionChannel.h"
#include "anim/channels/MotionXYZ.h"
#include "anim/generators/ValueGenerator.h"

#include "fileformat/io/Bytes.h"
#include "support/anim/ChannelRecords.h"
#include "support/fileformat/MathExpect.h"
#include "support/anim/MotionScene.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>

namespace {

using tvx::anim::kChannelRotation;
using tvx::anim::kChannelScale;
using tvx::anim::kChannelTranslation;
using tvxtest::matrix_near;
using tvxtest::Mat16;

CTvx_StaticValue* static_slot(CTvx_MotionXYZ& c, int16_t slot) {
    CTvx_ValueGenerator* g = c.GetValue(slot);
    return g && g->GetType() == tvx::anim::kGeneratorStatic ? static_cast<CTvx_StaticValue*>(g) : nullptr;
}

// Amounts over one duration on the channel's three static generators, and the channel started.
void ramp(CTvx_MotionXYZ& c, float x, float y, float z, float ms) {
    const float amounts[3] = {x, y, z};
    for (int16_t i = 0; i < 3; ++i) {
        ASSERT_NE(static_slot(c, i), nullptr);
        static_slot(c, i)->SetAmount(amounts[i]);
    }
    c.SetDuration(ms);
    c.HardReset();
    c.Play();
}

TEST(MotionXYZ, ConstructedAsRotationWithThreeEmptyStaticGenerators) {
    CTvx_MotionXYZ c;
    EXPECT_EQ(c.GetType(), kChannelRotation);
    EXPECT_EQ(c.GetAngleOrder(), 0);
    for (int16_t i = 0; i < 3; ++i) {
        CTvx_StaticValue* g = static_slot(c, i);
        ASSERT_NE(g, nullptr) << "slot " << i;
        EXPECT_EQ(g->GetAmount(), 0.0f);
        EXPECT_EQ(c.GetAxis(i), i);
    }
    EXPECT_EQ(c.GetValue(3), nullptr);
    EXPECT_EQ(c.GetValue(-1), nullptr);
    EXPECT_EQ(c.GetDuration(), 0.0f);
    EXPECT_TRUE(c.GetRemoveWhenDone());
}

TEST(MotionXYZ, TakesOnlyRotationTranslationAndScale) {
    struct Case {
        uint8_t asked;
        uint8_t kept;
    };
    const Case cases[] = {{2, 2}, {3, 3}, {11, 11}, {0, 3}, {1, 3}, {4, 3}, {12, 3}, {255, 3}};
    for (const Case& k : cases) {
        CTvx_MotionXYZ c(kChannelTranslation);
        c.ChangeType(k.asked);
        EXPECT_EQ(c.GetType(), k.kept) << "asked " << int(k.asked);
        CTvx_MotionXYZ made(k.asked);
        EXPECT_EQ(made.GetType(), k.asked == 3 || k.asked == 11 ? k.asked : kChannelRotation) << int(k.asked);
    }
}

TEST(MotionXYZ, AngleOrdersChooseTheAxesOfTheThreeRotations) {
    const int16_t expected[9][3] = {
        {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2},
    };
    for (uint8_t order = 0; order < 9; ++order) {
        CTvx_MotionXYZ c;
        c.SetAngleOrder(order);
        EXPECT_EQ(c.GetAngleOrder(), order);
        for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(c.GetAxis(slot), expected[order][slot]) << int(order);
    }
    // An order beyond the table is kept but the axes stay as they were.
    CTvx_MotionXYZ c;
    c.SetAngleOrder(5);
    c.SetAngleOrder(9);
    EXPECT_EQ(c.GetAngleOrder(), 9);
    EXPECT_EQ(c.GetAxis(0), 2);
    EXPECT_EQ(c.GetAxis(1), 1);
    EXPECT_EQ(c.GetAxis(2), 0);
}

TEST(MotionXYZ, SettingsReachEveryGeneratorAndTheDurationIsTheLongest) {
    CTvx_MotionXYZ c;
    c.SetLoop(true);
    c.SetRepeatCount(4);
    c.SetOscillate(true);
    auto* g = new CTvx_StaticValue();
    g->SetDuration(700.0f);
    c.SetValue(g, 1);
    EXPECT_EQ(c.GetValue(1), g);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(c.GetValue(i)->GetLoop());
        EXPECT_EQ(c.GetValue(i)->GetRepeatCount(), 4);
        EXPECT_TRUE(c.GetValue(i)->GetOscillate());
    }
    EXPECT_TRUE(c.GetLoop());
    EXPECT_EQ(c.GetRepeatCount(), 4);
    EXPECT_EQ(c.GetDuration(), 700.0f);

    // A generator changed on its own gets the channel's settings back.
    g->SetLoop(false);
    g->SetRepeatCount(1);
    c.SynchEnvelopeParameters();
    EXPECT_TRUE(g->GetLoop());
    EXPECT_EQ(g->GetRepeatCount(), 4);

    c.SetDuration(250.0f);
    for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(c.GetValue(i)->GetDuration(), 250.0f);
    EXPECT_EQ(c.GetDuration(), 250.0f);

    // A slot out of range changes nothing and leaves the generator with the caller.
    std::unique_ptr<CTvx_StaticValue> stray(new CTvx_StaticValue());
    c.SetValue(stray.get(), 3);
    EXPECT_EQ(c.GetValue(1), g);
    EXPECT_FALSE(stray->GetLoop());
}

TEST(MotionXYZ, TranslationMovesByTheIncrementsOfTheRamps) {
    CTvx_MotionXYZ c(kChannelTranslation);
    ramp(c, 3.0f, -6.0f, 9.0f, 300.0f);
    c.SetTime(0.0f);
    EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), CTvx_Matrix(), 0.0f));
    for (float t : {100.0f, 200.0f, 300.0f}) {
        c.SetTime(t);
        EXPECT_TRUE(c.HasMoved());
        EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), tvxtest::translation(1.0f, -2.0f, 3.0f), 1e-5f)) << t;
        EXPECT_TRUE(matrix_near(c.GetCurrentTransform(false), tvxtest::translation(1.0f, -2.0f, 3.0f), 1e-5f)) << t;
    }
    // The last step holds the end of the ramps and the channel ends.
    EXPECT_FALSE(c.SetTime(400.0f));
    EXPECT_TRUE(c.IsDoomed());
    EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), CTvx_Matrix(), 0.0f));
}

TEST(MotionXYZ, RotationAppliesTheThirdRotationFirst) {
    // Order XYZ with deltas a about x and b about y per step: Rx(a)·Ry(b), by hand
    // [cb 0 sb; sa·sb ca -sa·cb; -ca·sb sa ca·cb].
    CTvx_MotionXYZ c(kChannelRotation);
    ramp(c, 0.3f, 0.6f, 0.0f, 300.0f);
    c.SetTime(0.0f);
    c.SetTime(100.0f);
    const float ca = std::cos(0.1f), sa = std::sin(0.1f), cb = std::cos(0.2f), sb = std::sin(0.2f);
    const Mat16 expected = {cb, 0, sb, 0, sa * sb, ca, -sa * cb, 0, -ca * sb, sa, ca * cb, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), expected, 1e-5f));
}

TEST(MotionXYZ, RepeatedAxisOrderTurnsTwiceAboutTheFirstAxis) {
    // Order XYX: slot 0 and slot 2 both turn about x, so 0.1 and 0.2 per step make 0.3.
    CTvx_MotionXYZ c(kChannelRotation);
    c.SetAngleOrder(6);
    ramp(c, 0.3f, 0.0f, 0.6f, 300.0f);
    c.SetTime(0.0f);
    c.SetTime(100.0f);
    const float k = std::cos(0.3f), s = std::sin(0.3f);
    const Mat16 expected = {1, 0, 0, 0, 0, k, -s, 0, 0, s, k, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), expected, 1e-5f));
}

TEST(MotionXYZ, ScaleMultipliesByTheRatioOfSuccessiveValues) {
    // Untimed generators hand out their amount each step: x 1, 2, 4; y 3, 3, 3; z 0, 5, 10.
    CTvx_MotionXYZ c(kChannelScale);
    c.SetLoop(true);
    for (int16_t i = 0; i < 3; ++i) static_slot(c, i)->SetTimed(false);
    const float x[] = {1, 2, 4}, y[] = {3, 3, 3}, z[] = {0, 5, 10};
    // Previous scales start at 1; a previous scale of 0 gives the ratio 1, never a division by 0.
    const float fx[] = {1, 2, 2}, fy[] = {3, 1, 1}, fz[] = {0, 1, 2};
    c.Play();
    for (int step = 0; step < 3; ++step) {
        static_slot(c, 0)->SetAmount(x[step]);
        static_slot(c, 1)->SetAmount(y[step]);
        static_slot(c, 2)->SetAmount(z[step]);
        c.SetTime(float(step) * 10.0f);
        const Mat16 expected = {fx[step], 0, 0, 0, 0, fy[step], 0, 0, 0, 0, fz[step], 0, 0, 0, 0, 1};
        EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), expected, 0.0f)) << "step " << step;
    }
    // A hard reset makes the previous scales 1 again.
    c.HardReset();
    c.Play();
    c.SetTime(100.0f);
    const Mat16 again = {4, 0, 0, 0, 0, 3, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1};
    EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), again, 0.0f));
}

TEST(MotionXYZ, AnEmptySlotGivesTheIdentity) {
    for (uint8_t type : {kChannelRotation, kChannelTranslation, kChannelScale}) {
        CTvx_MotionXYZ c(type);
        ramp(c, 3.0f, 3.0f, 3.0f, 300.0f);
        c.SetValue(nullptr, 1);
        EXPECT_EQ(c.GetValue(1), nullptr);
        c.SetTime(0.0f);
        c.SetTime(100.0f);
        EXPECT_FALSE(c.HasMoved()) << int(type);
        EXPECT_TRUE(matrix_near(c.GetCurrentTransform(true), CTvx_Matrix(), 0.0f)) << int(type);
    }
}

TEST(MotionXYZ, CloneCopiesTypeGeneratorsAndTheAngleOrder) {
    CTvx_MotionXYZ c(kChannelTranslation);
    c.SetAngleOrder(5);
    c.SetLoop(true);
    for (int16_t i = 0; i < 3; ++i) static_slot(c, i)->SetAmount(float(i + 1));
    c.SetDuration(400.0f);
    std::unique_ptr<CTvx_MotionChannel> copy(c.Clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetType(), kChannelTranslation);
    auto* x = static_cast<CTvx_MotionXYZ*>(copy.get());
    // Order ZYX: the clone turns about z, y, x as the stored channel does.
    EXPECT_EQ(x->GetAngleOrder(), 5);
    EXPECT_EQ(x->GetAxis(0), 2);
    EXPECT_EQ(x->GetAxis(1), 1);
    EXPECT_EQ(x->GetAxis(2), 0);
    EXPECT_EQ(x->GetDuration(), 400.0f);
    EXPECT_TRUE(x->GetLoop());
    for (int16_t i = 0; i < 3; ++i) {
        ASSERT_NE(x->GetValue(i), c.GetValue(i));
        ASSERT_NE(static_slot(*x, i), nullptr);
        EXPECT_EQ(static_slot(*x, i)->GetAmount(), float(i + 1));
        EXPECT_TRUE(x->GetValue(i)->GetLoop());
    }
}

TEST(MotionXYZ, RecordSetsTheAngleOrderAndTheSharedSettingsReachTheGenerators) {
    tvxtest::ChannelRecord r;
    tvxtest::ChannelBase base;
    base.loop = 1;
    base.repeat = 3;
    const uint8_t order[] = {4};
    r.record(tvx::fourcc("7443"), order).base(base).end();
    CTvx_MotionXYZ c;
    ASSERT_TRUE(tvxtest::load_channel(&c, r.bytes()));
    EXPECT_EQ(c.GetAngleOrder(), 4);
    EXPECT_EQ(c.GetAxis(0), 2);
    EXPECT_EQ(c.GetAxis(1), 0);
    EXPECT_EQ(c.GetAxis(2), 1);
    for (int16_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(c.GetValue(i)->GetLoop());
        EXPECT_EQ(c.GetValue(i)->GetRepeatCount(), 3);
    }

    // An empty order record leaves the order alone.
    tvxtest::ChannelRecord empty;
    empty.record(tvx::fourcc("7443"), {}).end();
    CTvx_MotionXYZ d;
    d.SetAngleOrder(2);
    ASSERT_TRUE(tvxtest::load_channel(&d, empty.bytes()));
    EXPECT_EQ(d.GetAngleOrder(), 2);
}

}  // namespace
