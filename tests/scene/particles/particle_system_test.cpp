// The particle system's parameters and emission state: defaults and the colour ramp, the class
// id chain, start, stop, kill and the live count, the down vector and the particle map flag.
#include "scene/particles/ParticleSystem.h"

#include "fileformat/io/Bytes.h"
#include "support/fileformat/MathExpect.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace {

// A system whose particles the test places by hand, with the ages and lifetimes it needs.
class HandFedSystem : public CTvx_ParticleSystem {
public:
    void add(float age, float ttl) {
        auto* p = new CTvx_Particle();
        p->age = age;
        p->ttl = ttl;
        AddParticle(p);
    }
};

int32_t walked(const CTvx_ParticleSystem& s) {
    int32_t n = 0;
    for (const CTvx_Particle* p = s.GetFirstParticle(); p; p = p->next) ++n;
    return n;
}

TEST(ParticleSystem, ConstructedStoppedWithTheDefaultParameters) {
    CTvx_ParticleSystem p;
    EXPECT_TRUE(p.HasID(tvx::fourcc("PSYS")));
    EXPECT_TRUE(p.HasID(tvx::fourcc("NODE")));
    EXPECT_EQ(p.GetID(), tvx::fourcc("PSYS"));
    EXPECT_TRUE(p.GetSaveable());
    EXPECT_FALSE(p.IsEmitting());
    EXPECT_FALSE(p.IsKillRequested());
    EXPECT_EQ(p.GetLiveParticleCount(), 0);
    EXPECT_EQ(p.GetFirstParticle(), nullptr);
    EXPECT_TRUE(p.IsMapStale());
    EXPECT_EQ(p.GetGroundNode(), nullptr);

    struct Param {
        const char* label;
        float value;
        uint32_t bits;
    };
    const Param params[] = {
        {"TTL", p.GetTTL(), std::bit_cast<uint32_t>(1.1f)},
        {"OscillateDelta", p.GetOscillateDelta(), 0x3FA0D994u},
        {"OscillateAmplitude", p.GetOscillateAmplitude(), std::bit_cast<uint32_t>(0.03f)},
        {"EmitAngle1", p.GetEmitAngle1(), 0u},
        {"EmitAngle2", p.GetEmitAngle2(), 0x3E85F92Du},
        {"SpeedRange", p.GetSpeedRange(), 0x40666667u},
        {"Speed", p.GetSpeed(), std::bit_cast<uint32_t>(4.5f)},
        {"ParticleSize", p.GetParticleSize(), std::bit_cast<uint32_t>(0.15f)},
        {"BirthRate", p.GetBirthRate(), std::bit_cast<uint32_t>(250.0f)},
        {"Gravity", p.GetGravity(), std::bit_cast<uint32_t>(1.0f)},
        {"Spread", p.GetSpread(), std::bit_cast<uint32_t>(0.07f)},
        {"Friction", p.GetFriction(), std::bit_cast<uint32_t>(1.0f)},
        {"Alpha", p.GetAlpha(), 0u},
        {"TimeScale", p.GetTimeScale(), std::bit_cast<uint32_t>(1.0f)},
    };
    for (const Param& q : params) EXPECT_EQ(std::bit_cast<uint32_t>(q.value), q.bits) << q.label;
    EXPECT_TRUE(tvxtest::vector_near(p.GetDownVector(), CTvx_Vector(0, -1, 0), 0.0f));
}

TEST(ParticleSystem, DefaultRampFadesRedThenGreenThenBlue) {
    // red max(0, 255 - 10i), green trunc(0.3·max(0, 255 - 10|i - 21|)),
    // blue trunc(0.3·max(0, 255 - 10|i - 42|)), worked out by hand per entry.
    struct Entry {
        int index;
        int32_t colour;
    };
    const Entry entries[] = {
        {0, 0xFF0D00},   // 255, trunc(13.5), 0
        {10, 0x9B2B00},  // 155, trunc(43.5), 0
        {21, 0x2D4C0D},  // 45, trunc(76.5), trunc(13.5)
        {25, 0x054019},  // 5, trunc(64.5), trunc(25.5)
        {42, 0x000D4C},  // 0, trunc(13.5), trunc(76.5)
        {63, 0x00000D},  // 0, 0, trunc(13.5)
    };
    CTvx_ParticleSystem p;
    for (const Entry& e : entries) EXPECT_EQ(p.GetColors()[e.index], e.colour) << e.index;
}

TEST(ParticleSystem, StartTakesThePoseStopAndKillOnlySetTheirFlags) {
    CTvx_ParticleSystem p;
    CTvx_Matrix pose;
    pose.settranslation(CTvx_Vector(1, 2, 3));
    p.SetMatrix(pose);
    p.TransformRecurse(CTvx_Matrix());
    p.Start();
    EXPECT_TRUE(p.IsEmitting());
    EXPECT_TRUE(tvxtest::matrix_near(p.GetPreviousEmitterMatrix(), pose, 0.0f));
    p.Stop();
    EXPECT_FALSE(p.IsEmitting());
    p.Kill();
    EXPECT_TRUE(p.IsKillRequested());
    // An empty list clears the request at the next ageing pass.
    p.KillParticles();
    EXPECT_FALSE(p.IsKillRequested());
    EXPECT_EQ(p.GetLiveParticleCount(), 0);
}

TEST(ParticleSystem, SettersStoreAndTheDownVectorIsNormalised) {
    CTvx_ParticleSystem p;
    p.SetTimeScale(2.5f);
    EXPECT_EQ(p.GetTimeScale(), 2.5f);
    p.SetBirthRate(5.0f);
    EXPECT_EQ(p.GetBirthRate(), 5.0f);

    p.SetDownVector(CTvx_Vector(3, 0, 4));
    EXPECT_TRUE(tvxtest::vector_near(p.GetDownVector(), CTvx_Vector(0.6f, 0, 0.8f), 1e-7f));
    p.SetDownVector(CTvx_Vector(0, 0, 0));
    EXPECT_TRUE(tvxtest::vector_near(p.GetDownVector(), CTvx_Vector(0, 0, 0), 0.0f));

    int32_t ramp[CTvx_ParticleSystem::kRampSize];
    for (int i = 0; i < CTvx_ParticleSystem::kRampSize; ++i) ramp[i] = i * 3;
    p.SetColors(ramp);
    EXPECT_EQ(p.GetColors()[0], 0);
    EXPECT_EQ(p.GetColors()[63], 189);
    p.SetColors(nullptr);
    EXPECT_EQ(p.GetColors()[63], 189);
}

TEST(ParticleSystem, AgeingRemovesTheEndedAndAKillRemovesEveryParticle) {
    HandFedSystem s;
    // Ages at and past the lifetime end, a negative age is invalid; the others live on.
    s.add(0.5f, 1.1f);
    s.add(1.1f, 1.1f);
    s.add(-0.25f, 1.1f);
    s.add(2.0f, 1.1f);
    s.add(0.0f, 1.1f);
    ASSERT_EQ(s.GetLiveParticleCount(), 5);
    s.KillParticles();
    EXPECT_EQ(s.GetLiveParticleCount(), 2);
    EXPECT_EQ(walked(s), 2);
    // Newest first: the particle added last heads the list.
    ASSERT_NE(s.GetFirstParticle(), nullptr);
    EXPECT_EQ(s.GetFirstParticle()->age, 0.0f);
    EXPECT_EQ(s.GetFirstParticle()->next->age, 0.5f);

    s.Start();
    s.Kill();
    s.KillParticles();
    EXPECT_EQ(s.GetLiveParticleCount(), 0);
    EXPECT_EQ(s.GetFirstParticle(), nullptr);
    EXPECT_FALSE(s.IsKillRequested());
    // A kill does not stop the emission.
    EXPECT_TRUE(s.IsEmitting());
}

TEST(ParticleSystem, StoppingLeavesTheParticlesAlive) {
    HandFedSystem s;
    s.Start();
    s.add(0.1f, 1.1f);
    s.add(0.2f, 1.1f);
    s.Stop();
    s.KillParticles();
    EXPECT_EQ(s.GetLiveParticleCount(), 2);
    // The destructor takes what is left.
}

}  // namespace
