// The particle parameter channel (the fourteen generators into the system's setters, a periodic
// birth rate restarted with each channel, no system, a system destroyed under it, the clone) and
// the material channel (its record with and without the material, its clone, and its end in the
// frame its sequence is released).
#include "anim/channels/MotionMaterial.h"
#include "anim/channels/MotionParticles.h"
#include "anim/ParticleSystemDummy.h"
#include "anim/generators/ValueGenerator.h"

#include "interact/events/Event.h"
#include "interact/events/RunningSequence.h"
#include "scene/materials/Material.h"
#include "support/anim/ChannelRecords.h"
#include "support/anim/GeneratorChannelRecords.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"
#include "support/anim/MotionScene.h"
#include "support/scene/ParticleRecords.h"
#include "support/scene/SceneRecords.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace tvxtest;
using Node = CTvx_ParticleSystemDummy;

// The system's getters in slot order, written from the slot table.
float parameter(const CTvx_ParticleSystem& s, int slot) {
    switch (slot) {
        case 0: return s.GetOscillateDelta();
        case 1: return s.GetOscillateAmplitude();
        case 2: return s.GetEmitAngle1();
        case 3: return s.GetEmitAngle2();
        case 4: return s.GetSpeedRange();
        case 5: return s.GetSpeed();
        case 6: return s.GetTTL();
        case 7: return s.GetParticleSize();
        case 8: return s.GetBirthRate();
        case 9: return s.GetGravity();
        case 10: return s.GetSpread();
        case 11: return s.GetFriction();
        case 12: return s.GetAlpha();
        default: return s.GetTimeScale();
    }
}

std::unique_ptr<CTvx_MotionParticles> started(Node* system) {
    auto c = std::make_unique<CTvx_MotionParticles>();
    c->SetParticleSystem(system);
    c->Play();
    return c;
}

TEST(ParticleChannel, EachSlotsValueReachesItsParameter) {
    Node system;
    for (int slot = 0; slot < Node::kSlotCount; ++slot)
        static_cast<CTvx_StaticValue*>(system.GetGenerator(slot))->SetAmount(10.0f + float(slot));
    std::unique_ptr<CTvx_MotionParticles> c = started(&system);
    EXPECT_EQ(c->GetType(), tvx::anim::kChannelParticles);
    EXPECT_TRUE(c->GetInfinite());
    EXPECT_TRUE(c->SetTime(5000.0f));
    for (int slot = 0; slot < Node::kSlotCount; ++slot) EXPECT_EQ(parameter(system, slot), 10.0f + float(slot)) << slot;
    // Nothing attaches it to a node: it never reports movement.
    EXPECT_FALSE(c->HasMoved());
}

TEST(ParticleChannel, APeriodicBirthRateFollowsItsWaveFromEachStart) {
    // Slot 8 (birth rate): a sine of one wave a second, amplitude 100 around 200.
    PeriodicFields wave;
    wave.axis = Node::kBirthRate;
    wave.sustain_amplitude = 100.0f;
    wave.offset = 200.0f;
    Node system;
    ASSERT_TRUE(load_record(system, psdy_payload(std::vector<Bytes>{generator_record("7451", periodic_7450(wave))}), "0501"));
    system.SynchronizeParameters();
    {
        std::unique_ptr<CTvx_MotionParticles> c = started(&system);
        c->SetTime(5000.0f);
        EXPECT_NEAR(system.GetBirthRate(), 200.0f, 1e-4f);
        c->SetTime(5250.0f);
        EXPECT_NEAR(system.GetBirthRate(), 300.0f, 1e-4f);
    }
    // Emission started again: a new channel whose start restarts the wave.
    std::unique_ptr<CTvx_MotionParticles> again = started(&system);
    again->SetTime(9000.0f);
    EXPECT_NEAR(system.GetBirthRate(), 200.0f, 1e-4f);
    again->SetTime(9750.0f);
    EXPECT_NEAR(system.GetBirthRate(), 100.0f, 1e-4f);
}

TEST(ParticleChannel, WithoutASystemOnlyTheTimeRuns) {
    CTvx_MotionParticles c;
    c.Play();
    EXPECT_TRUE(c.SetTime(100.0f));
    EXPECT_TRUE(c.SetTime(250.0f));
    EXPECT_EQ(c.GetCurrentTime(), 150.0f);

    // A system destroyed under a running channel leaves it without one.
    auto system = std::make_unique<Node>();
    std::unique_ptr<CTvx_MotionParticles> running = started(system.get());
    running->SetTime(10.0f);
    system.reset();
    EXPECT_EQ(running->GetParticleSystem(), nullptr);
    EXPECT_TRUE(running->SetTime(20.0f));
}

TEST(ParticleChannel, TheCloneDrivesNoSystemAndTheSearchFindsTheFirstOfASystem) {
    Node a, b;
    CTvx_MotionChannels running;
    auto* first = new CTvx_MotionParticles();
    first->SetParticleSystem(&b);
    auto* second = new CTvx_MotionParticles();
    second->SetParticleSystem(&a);
    auto* third = new CTvx_MotionParticles();
    third->SetParticleSystem(&a);
    running.add(first);
    running.add(second);
    running.add(third);
    EXPECT_EQ(tvx::anim::find_particle_channel(&running, &a), second);
    EXPECT_EQ(tvx::anim::find_particle_channel(&running, &b), first);
    Node none;
    EXPECT_EQ(tvx::anim::find_particle_channel(&running, &none), nullptr);
    std::unique_ptr<CTvx_MotionChannel> copy(second->Clone());
    auto* c = dynamic_cast<CTvx_MotionParticles*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetParticleSystem(), nullptr);
    EXPECT_EQ(c->GetType(), tvx::anim::kChannelParticles);
    EXPECT_TRUE(c->GetInfinite());
    EXPECT_TRUE(c->Load(nullptr));
}

// ---- material channel ----

TEST(MaterialChannel, ReadsItsRecordWithOrWithoutAMaterialAndSetsNoDuration) {
    ChannelBase base;
    base.repeat = 2;
    for (bool with_material : {true, false}) {
        ChannelRecord r;
        if (with_material) r.record(tag("MATN"), material_record(MaterialFields{}));
        r.base(base).soundtrack("Chime").end();
        CTvx_MotionMaterial c;
        ASSERT_TRUE(load_channel(&c, r.bytes())) << with_material;
        EXPECT_EQ(c.GetType(), tvx::anim::kChannelMaterial);
        EXPECT_EQ(c.GetRepeatCount(), 2);
        EXPECT_STREQ(c.GetSoundTrackName(), "Chime");
        EXPECT_EQ(c.GetDuration(), 0.0f);
        EXPECT_EQ(c.GetSourceMaterial(), nullptr);
    }
}

TEST(MaterialChannel, TheCloneTakesTheBaseButNotTheTarget) {
    CTvx_Material material;
    CTvx_MotionMaterial c;
    c.SetLoop(true);
    c.SetTargetMaterial(&material);
    std::unique_ptr<CTvx_MotionChannel> copy(c.Clone());
    auto* m = dynamic_cast<CTvx_MotionMaterial*>(copy.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetType(), tvx::anim::kChannelMaterial);
    EXPECT_TRUE(m->GetLoop());
    EXPECT_EQ(m->GetTargetMaterial(), nullptr);
    EXPECT_EQ(c.GetTargetMaterial(), &material);
}

TEST(MaterialChannel, EndsInItsFirstFrameAndReleasesItsSequenceThen) {
    // The world's frame: every running channel stepped, then the doomed ones ended. The channel
    // is attached to no node, so only the end of the frame releases the sequence.
    CTvx_MotionChannels running;
    SWrunningsequence sequence;
    SWevent done;
    auto* once = new CTvx_MotionMaterial();
    once->SetRunningSequence(&sequence);
    once->SetCompletionEvent(&done);
    sequence.Block();
    running.add(once);
    once->Play();
    auto* looping = new CTvx_MotionMaterial();
    looping->SetLoop(true);
    running.add(looping);
    looping->Play();
    for (CTvx_MotionChannel* c = running.GetFirstMotion(); c; c = running.GetNextMotion(c)) c->SetTime(1000.0f);
    EXPECT_TRUE(once->HasMoved());
    EXPECT_TRUE(once->IsDoomed());
    running.KillTheDoomed();
    EXPECT_EQ(sequence.GetBlockCount(), 0);
    EXPECT_TRUE(done.getsignal());
    EXPECT_EQ(running.GetFirstMotion(), looping);
    // Looping, it marks the picture changed every frame until it is stopped.
    for (float t : {1040.0f, 1080.0f}) {
        looping->SetTime(t);
        EXPECT_TRUE(looping->HasMoved());
        EXPECT_FALSE(looping->IsDoomed());
    }
}

}  // namespace
