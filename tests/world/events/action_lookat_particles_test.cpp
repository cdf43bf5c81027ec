// Actions that run the look-at channel (the target found by name at every run) and the particle
// emission actions (start with the channel that animates the system, one channel per system, stop,
// and nodes that are not particle systems).
#include "anim/channels/MotionOrientationTrackTarget.h"
#include "anim/channels/MotionParticles.h"
#include "anim/ParticleSystemDummy.h"
#include "interact/actions/ActionNodes.h"
#include "interact/events/Event.h"
#include "scene/Object.h"
#include "support/interact/ActionRig.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tvx::interact::kEventManual;
using tvxtest::ActionRig;

constexpr int32_t kLookAt = 42, kStartEmission = 48, kStopEmission = 49;

// Lists the channels attached to the node in the order of its controller list.
std::vector<CTvx_MotionChannel*> attached(const SWmovable* node) {
    std::vector<CTvx_MotionChannel*> out;
    for (SWcontrollernode* e = node->getfirstcontroller(); e; e = e->getnext())
        out.push_back(tvx::anim::motion_channel(e->getchannel()));
    return out;
}

// action() stores a look-at channel in an action and returns that stored channel, not the one that
// later drives the node. The tests compare it with the clone that the run attaches.
class LookAtAction : public ::testing::Test {
protected:
    // A manual event "go" whose look-at action turns `node` towards `target`.
    CTvx_MotionOrientationTrackTarget* action(const char* node, const char* target) {
        auto* look = new CTvx_MotionOrientationTrackTarget();
        look->SetTargetName(target);
        rig.action<SWtransformactionnode>(rig.event(kEventManual, "go"), kLookAt, {node})->SetController(look);
        return look;
    }
    void go() {
        rig.world.getevent("go")->setsignal(nullptr);
        rig.frame();
    }
    ActionRig rig;
};

TEST_F(LookAtAction, TheRunFindsTheTargetByNameAndTheCloneTurnsTheNode) {
    SWmovable* node = rig.movable("head");
    SWmovable* ball = rig.movable("ball");
    CTvx_MotionOrientationTrackTarget* stored = action("head", "ball");
    go();
    // The target found during the run is written to the stored channel, and the clone below has it
    // as well.
    EXPECT_EQ(stored->GetTargetNode(), ball);
    // The target is the channel's own: the frame of composition stays unchanged.
    EXPECT_EQ(stored->GetTargetFrame(), nullptr);
    const std::vector<CTvx_MotionChannel*> on_node = attached(node);
    ASSERT_EQ(on_node.size(), 1u);
    auto* clone = dynamic_cast<CTvx_MotionOrientationTrackTarget*>(on_node[0]);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, stored);
    EXPECT_EQ(clone->GetNode(), node);
    EXPECT_EQ(clone->GetTargetNode(), ball);
    EXPECT_TRUE(clone->IsPlaying());
}

TEST_F(LookAtAction, ANameThatMatchesNoNodeLeavesTheChannelWithoutATarget) {
    rig.movable("head");
    CTvx_MotionOrientationTrackTarget* stored = action("head", "nowhere");
    go();
    EXPECT_EQ(stored->GetTargetNode(), nullptr);
    SWmovable* node = static_cast<SWmovable*>(rig.world.getrootnode()->findbyname("head"));
    ASSERT_EQ(attached(node).size(), 1u);
    auto* clone = static_cast<CTvx_MotionOrientationTrackTarget*>(attached(node)[0]);
    // The clone is attached even without a target, so a time step must cope with that: it reports
    // no movement, and element (0, 0) stays 1 as in an unturned matrix.
    clone->SetTime(0.0f);
    EXPECT_FALSE(clone->HasMoved());
    EXPECT_EQ(clone->GetCurrentTransform(true)(0, 0), 1.0f);
}

// The fountain is a movable whose mesh is a particle system. run() executes one emission action on
// a named node, and particle_channels() shows which systems the world is animating afterwards.
class EmissionAction : public ::testing::Test {
protected:
    void SetUp() override {
        system = new CTvx_ParticleSystemDummy();
        // The system joins the world's object and is then set as the mesh of the node, which is
        // what gives the node its particle type.
        rig.world.getobj()->AddNode(system);
        fountain = new SWmovable();
        fountain->setname("fountain");
        fountain->setmesh(system);
        fountain->add(rig.world.getrootnode());
        // Every start or stop on the fountain depends on this type, so a wrong setup ends the test
        // here.
        ASSERT_EQ(fountain->getdummytype(), tvx::nodes::kDummyParticles);
    }
    // Runs one emission action of the kind on the named node at once.
    void run(int32_t kind, const char* name) {
        SWevent* e = rig.event(kEventManual);
        rig.action(e, kind, {name});
        e->setsignal(nullptr);
        rig.frame();
        // The event is removed again, so each call of run() executes its own action and none from
        // an earlier call.
        rig.world.events().removeevent(e);
    }
    std::vector<CTvx_MotionParticles*> particle_channels() const {
        std::vector<CTvx_MotionParticles*> out;
        const CTvx_MotionChannels* list = rig.world.getmotionchannels();
        // The world's list can hold channels of other kinds, so the type is checked before the
        // cast.
        for (CTvx_MotionChannel* c = list->GetFirstMotion(); c; c = list->GetNextMotion(c))
            if (c->GetType() == tvx::anim::kChannelParticles) out.push_back(static_cast<CTvx_MotionParticles*>(c));
        return out;
    }
    ActionRig rig;
    CTvx_ParticleSystemDummy* system = nullptr;
    SWmovable* fountain = nullptr;
};

TEST_F(EmissionAction, StartingRunsOneChannelForTheSystemAndStoppingRemovesIt) {
    // Any value but 1 will do: it makes visible that the start puts the time scale back to 1.
    system->SetTimeScale(0.25f);
    rig.arm_antialiasing();
    run(kStartEmission, "fountain");
    EXPECT_TRUE(rig.antialiasing_invalidated());
    EXPECT_TRUE(system->IsEmitting());
    EXPECT_EQ(system->GetTimeScale(), 1.0f);
    std::vector<CTvx_MotionParticles*> running = particle_channels();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0]->GetParticleSystem(), system);
    EXPECT_TRUE(running[0]->IsPlaying());
    EXPECT_TRUE(attached(fountain).empty()) << "the channel drives the system, not the node";

    // Started again: the old channel gives way to the new one.
    run(kStartEmission, "fountain");
    running = particle_channels();
    ASSERT_EQ(running.size(), 1u);
    EXPECT_EQ(running[0]->GetParticleSystem(), system);

    run(kStopEmission, "fountain");
    EXPECT_FALSE(system->IsEmitting());
    EXPECT_TRUE(particle_channels().empty());
}

TEST_F(EmissionAction, StoppingLeavesTheChannelsOfOtherSystems) {
    CTvx_ParticleSystemDummy other;
    auto* foreign = new CTvx_MotionParticles();
    foreign->SetParticleSystem(&other);
    // A channel for another system, put in the list directly and not by an action.
    rig.world.getmotionchannels()->add(foreign);
    run(kStartEmission, "fountain");
    // The start removes an older channel of its own system only, so the foreign one stays and the
    // count is 2.
    ASSERT_EQ(particle_channels().size(), 2u);
    run(kStopEmission, "fountain");
    EXPECT_EQ(particle_channels(), std::vector<CTvx_MotionParticles*>{foreign});
    // The channel points at the local `other`, which is destroyed before the fixture's rig, so it
    // leaves the running list first.
    rig.world.getmotionchannels()->RemoveMotion(foreign);
}

TEST_F(EmissionAction, NodesThatAreNotParticleSystemsAreLeftAlone) {
    SWmovable* plain = rig.movable("plain");
    ASSERT_NE(plain->getdummytype(), tvx::nodes::kDummyParticles);
    rig.arm_antialiasing();
    // The first name is found but is no particle system, the second matches no node. Arming once
    // before the loop is enough, because neither run may invalidate.
    for (const char* name : {"plain", "nowhere"}) {
        run(kStartEmission, name);
        EXPECT_TRUE(particle_channels().empty()) << name;
        EXPECT_FALSE(rig.antialiasing_invalidated()) << name;
    }
    EXPECT_FALSE(system->IsEmitting());
}

}  // namespace
