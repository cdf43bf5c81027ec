// The particle-system node: its factory and keyframe count, the default generators, the records
// that replace slot generators (the three kinds, the slot read from the record, out-of-range
// slots, unknown and "7454" records), the amounts a later "PSYS" hands to static slots only, and
// the twin binding without motion or global pivot.
#include "anim/ParticleSystemDummy.h"

#include "anim/generators/ValueGenerator.h"
#include "fileformat/io/Bytes.h"
#include "scene/nodes/Dummy.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/ParticleRecords.h"
#include "support/scene/TwinFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;
using Node = CTvx_ParticleSystemDummy;

// The defaults of the particle system, slot by slot in the node's slot order.
constexpr float kDefaults[Node::kSlotCount] = {1.25664f, 0.03f, 0.0f, 0.2616667f, 3.6000001f, 4.5f,  1.1f,
                                               0.15f,    250.0f, 1.0f, 0.07f,      1.0f,       0.0f, 1.0f};

// The matrix in the node record is the identity, so the node gets no placement of its own from
// here. The default name is the one a test reads back with GetName.
Bytes psys_hunk(const ParticleParams& p, const char* name = "fountain") {
    return hunk("PSYS", psys_payload(node_record(name, kIdentity16, 0), particle_params(p)));
}

// The tag is a reference to an array of five chars, so only a four-letter literal with its closing
// zero compiles; a shorter or longer tag is refused at build time. The records go into the payload
// in the order given.
Bytes generator_hunk(const char (&tag)[5], std::initializer_list<Bytes> records) {
    const std::vector<Bytes> r(records);
    return hunk(tag, generator_payload(r));
}

// Sub-records are read in the order listed, and some tests depend on that: a "PSYS" placed after a
// generator record meets a slot that is already replaced.
bool load(Node& n, std::initializer_list<Bytes> subs, bool end_tag = true) {
    const std::vector<Bytes> s(subs);
    return load_record(n, psdy_payload(s, end_tag), "0501");
}

TEST(ParticleNode, FactoryMakesANodeWhoseChainEndsInPsdy) {
    // The factory's result is cast to the container base before the unique_ptr takes ownership;
    // the dynamic_cast further down then checks the real type.
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("PSDY"))));
    ASSERT_NE(made, nullptr);
    auto* node = dynamic_cast<Node*>(made.get());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetID(), tvx::fourcc("PSDY"));
    for (uint32_t id : {tvx::fourcc("NODE"), tvx::fourcc("PSYS"), tvx::fourcc("PSDY")}) EXPECT_TRUE(node->HasID(id));
    EXPECT_TRUE(node->GetSaveable());
    std::unique_ptr<CTvx_Container> system(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("PSYS"))));
    ASSERT_NE(dynamic_cast<CTvx_ParticleSystem*>(system.get()), nullptr);
    // The plain "PSYS" tag must make the base system only. Without this check a factory that made
    // the derived node for both tags would pass.
    EXPECT_EQ(dynamic_cast<Node*>(system.get()), nullptr);
}

TEST(ParticleNode, ConstructedWithAnUntimedLoopingStaticGeneratorPerParameter) {
    Node n;
    for (int32_t slot = 0; slot < Node::kSlotCount; ++slot) {
        // A null result here covers an empty slot as well as a generator of another kind, so the
        // assertion has to stop the test before g is used.
        auto* g = dynamic_cast<CTvx_StaticValue*>(n.GetGenerator(slot));
        ASSERT_NE(g, nullptr) << slot;
        EXPECT_EQ(g->GetType(), tvx::anim::kGeneratorStatic);
        EXPECT_FALSE(g->GetTimed()) << slot;
        EXPECT_TRUE(g->GetLoop()) << slot;
        EXPECT_EQ(g->GetAmount(), kDefaults[slot]) << slot;
    }
    // Valid slots run from 0 to kSlotCount - 1; the slot just outside either end answers null
    // instead of reading past the table.
    EXPECT_EQ(n.GetGenerator(-1), nullptr);
    EXPECT_EQ(n.GetGenerator(Node::kSlotCount), nullptr);
    EXPECT_EQ(n.getID(), -1);
    EXPECT_EQ(n.getkeyframes(), 0);
}

TEST(ParticleNode, RecordWithParametersAndMovableGivesStaticAmountsAndKeyframes) {
    Node n;
    ParticleParams p;
    p.ttl = 2.5f;
    p.birth_rate = 40.0f;
    p.time_scale = 0.5f;
    p.alpha = 0.75f;
    p.texture_name = "spark";
    ASSERT_TRUE(load(n, {psys_hunk(p), hunk("MMOV", movable_record(12, 30))}));
    EXPECT_EQ(n.getID(), 12);
    EXPECT_EQ(n.getkeyframes(), 30);
    EXPECT_STREQ(n.GetName(), "fountain");
    EXPECT_STREQ(n.GetTextureName(), "spark");
    EXPECT_EQ(n.GetTTL(), 2.5f);
    // Four slots get values from the record and the other ten must still equal the defaults.
    // ParticleParams therefore has to start from the same numbers as kDefaults, or the untouched
    // slots would fail here.
    float expected[Node::kSlotCount];
    std::copy(std::begin(kDefaults), std::end(kDefaults), expected);
    expected[Node::kTTL] = 2.5f;
    expected[Node::kBirthRate] = 40.0f;
    expected[Node::kTimeScale] = 0.5f;
    expected[Node::kAlpha] = 0.75f;
    // The unchecked cast holds because this load has no generator record, so the slots still have
    // the static generators they were constructed with.
    for (int32_t slot = 0; slot < Node::kSlotCount; ++slot)
        EXPECT_EQ(static_cast<CTvx_StaticValue*>(n.GetGenerator(slot))->GetAmount(), expected[slot]) << slot;
}

// The order of the two sub-records is the point. "7451" first puts a triangle generator in the TTL
// slot, then "PSYS" brings a ttl of 3 and a speed of 9. The speed slot is still static and takes
// its 9, while the TTL slot keeps its triangle.
TEST(ParticleNode, PeriodicRecordReplacesItsSlotAndALaterPsysPassesItBy) {
    Node n;
    PeriodicFields f;
    f.axis = Node::kTTL;
    f.type = tvx::anim::kGeneratorTriangle;
    f.attack_time = 100;
    f.sustain_time = 200;
    f.decay_time = 300;
    f.period = 0.25f;  // raised to 1 ms
    f.final_period = 40;
    f.phase = -90;
    f.absolute = 1;
    f.damping_lock = 0;
    ParticleParams p;
    p.ttl = 3.0f;
    p.speed = 9.0f;
    ASSERT_TRUE(load(n, {generator_hunk("7451", {periodic_7450(f), periodic_7463(1, 1)}), psys_hunk(p)}));
    auto* g = dynamic_cast<CTvx_PeriodicValue*>(n.GetGenerator(Node::kTTL));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetType(), tvx::anim::kGeneratorTriangle);
    EXPECT_EQ(g->GetAxis(), uint32_t(Node::kTTL));
    EXPECT_EQ(g->GetPeriod(), 1.0f);
    EXPECT_EQ(g->GetFinalPeriod(), 40.0f);
    EXPECT_EQ(g->GetPhase(), -90.0f);
    EXPECT_TRUE(g->GetAbsolute());
    EXPECT_FALSE(g->GetDampingLock());
    EXPECT_TRUE(g->GetPositive());
    EXPECT_TRUE(g->GetInfinite());
    EXPECT_EQ(g->GetDuration(), 600.0f);  // attack + sustain + decay
    EXPECT_EQ(static_cast<CTvx_StaticValue*>(n.GetGenerator(Node::kSpeed))->GetAmount(), 9.0f);
    // The system's own ttl field takes the 3 from the record even though the generator in that
    // slot does not.
    EXPECT_EQ(n.GetTTL(), 3.0f);
}

TEST(ParticleNode, StaticRecordIsUntimedSoItsDurationIsIgnored) {
    Node n;
    ASSERT_TRUE(load(n, {generator_hunk("7452", {static_7450(Node::kGravity, 7.5f, 250.0)})}));
    auto* g = dynamic_cast<CTvx_StaticValue*>(n.GetGenerator(Node::kGravity));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetAmount(), 7.5f);
    EXPECT_FALSE(g->GetTimed());
    EXPECT_EQ(g->GetDuration(), 0.0f);
    // A loaded static generator is not looped by the load: only SynchronizeParameters does that.
    EXPECT_FALSE(g->GetLoop());
    n.SynchronizeParameters();
    for (int32_t slot = 0; slot < Node::kSlotCount; ++slot) EXPECT_TRUE(n.GetGenerator(slot)->GetLoop()) << slot;
}

// The shorter record form holds one width, laid evenly about zero: 3.0 gives -1.5 to 1.5. The
// other form holds both limits as they are. For the speed slot the second record replaces the
// first as a whole, so the duration is 10 and not 40.
TEST(ParticleNode, RandomRecordsOfBothFormsAndTheLaterOfTwoForOneSlotWins) {
    Node n;
    ASSERT_TRUE(load(n, {generator_hunk("7453", {random_7450(Node::kSpread, 3.0f, 80.0f)}),
                         generator_hunk("7453", {random_7463(Node::kSpeed, -2.0f, 5.0f, 40.0f)}),
                         generator_hunk("7453", {random_7463(Node::kSpeed, 1.0f, 2.0f, 10.0f)})}));
    auto* spread = dynamic_cast<CTvx_RandomValue*>(n.GetGenerator(Node::kSpread));
    ASSERT_NE(spread, nullptr);
    EXPECT_EQ(spread->GetMinimum(), -1.5f);
    EXPECT_EQ(spread->GetMaximum(), 1.5f);
    EXPECT_EQ(spread->GetDuration(), 80.0f);
    auto* speed = dynamic_cast<CTvx_RandomValue*>(n.GetGenerator(Node::kSpeed));
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetMinimum(), 1.0f);
    EXPECT_EQ(speed->GetMaximum(), 2.0f);
    EXPECT_EQ(speed->GetDuration(), 10.0f);
}

struct IgnoredCase {
    const char* label;
    Bytes record;
};

class ParticleNodeIgnored : public testing::TestWithParam<IgnoredCase> {};

// The movable record comes after the ignored one, so its 9 keyframes arrive only if the reader
// skipped exactly the ignored record's bytes and went on.
TEST_P(ParticleNodeIgnored, LeavesEverySlotAsConstructedAndReadsOn) {
    Node n;
    ASSERT_TRUE(load(n, {GetParam().record, hunk("MMOV", movable_record(5, 9))}));
    for (int32_t slot = 0; slot < Node::kSlotCount; ++slot) {
        auto* g = dynamic_cast<CTvx_StaticValue*>(n.GetGenerator(slot));
        ASSERT_NE(g, nullptr) << slot;
        EXPECT_EQ(g->GetAmount(), kDefaults[slot]) << slot;
    }
    EXPECT_EQ(n.getkeyframes(), 9);
}

// Slot 14 is the first past the end, and all ones is -1 when taken as signed, so both bounds are
// tried. The last two records name the valid slot 0 with an amount of 1.0, which differs from its
// default of 1.25664 and would show if it were applied.
INSTANTIATE_TEST_SUITE_P(
    Records, ParticleNodeIgnored,
    testing::Values(IgnoredCase{"SlotFourteen", generator_hunk("7452", {static_7450(14, 1.0f, 0.0)})},
                    IgnoredCase{"SlotAllOnes", generator_hunk("7453", {random_7450(0xFFFFFFFFu, 1.0f, 0.0f)})},
                    IgnoredCase{"NoGeneratorKind", generator_hunk("7454", {static_7450(0, 1.0f, 0.0)})},
                    IgnoredCase{"UnknownTag", generator_hunk("7455", {static_7450(0, 1.0f, 0.0)})}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ParticleNode, TruncatedRecordStillBindsTheTwin) {
    TwinWorld w;
    auto* n = w.add<Node>();
    // The second sub-record claims more bytes than the record holds.
    const Bytes subs[] = {hunk("MMOV", movable_record(3, 4)), hunk("7452", static_7450(1, 2.0f, 0.0), 400)};
    // The load's answer is left unchecked, as only the binding matters here. The movable record
    // stands before the cut, so its id of 3 is already read when the twin is bound.
    load_record(*n, psdy_payload(subs, false), "0501");
    TestTwin* twin = twin_of(n);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->id, 3);
    EXPECT_EQ(twin->parent, w.host.root());
}

TEST(ParticleNode, TwinIsBoundWithoutMotionAndKeepsTheLocalMatrixAsPivot) {
    TwinWorld w;
    auto* parent = w.add<CTvx_Dummy>();
    const Matrix16 at_parent = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The parent is loaded before the child is, because the child's twin is expected to hang below
    // the parent's twin and to take its place into account.
    ASSERT_TRUE(load_record(*parent, movable_node_payload(node_record("P", at_parent, 0), movable_record(1, 0)), "0501"));
    auto* n = w.add<Node>(parent);
    const Matrix16 local = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1};
    ParticleParams p;
    const Bytes subs[] = {hunk("PSYS", psys_payload(node_record("smoke", local, 0), particle_params(p))),
                          hunk("MMOV", movable_record(77, 2))};
    ASSERT_TRUE(load_record(*n, psdy_payload(subs), "0501"));
    TestTwin* twin = twin_of(n);
    ASSERT_NE(twin, nullptr);
    EXPECT_TRUE(w.host.initialised);
    // The whole list is compared, so a missing, extra or swapped step fails. The global matrix is
    // computed after "add", once the twin has its parent, and no step attaches a motion.
    const std::vector<std::string> steps = {"setid", "setname", "setmesh", "setpivot", "settransform",
                                            "setreferencematrix", "settransforminitialvalue", "add",
                                            "setoriginalparent", "computeglobalxform", "setglobalxform"};
    EXPECT_EQ(w.host.ops_of(twin), steps);
    EXPECT_EQ(twin->id, 77);
    EXPECT_EQ(twin->name, "smoke");
    EXPECT_TRUE(twin->motions.empty());
    EXPECT_EQ(twin->mesh, n);
    EXPECT_EQ(twin->parent, twin_of(parent));
    EXPECT_EQ(twin->original_parent, twin_of(parent));
    CTvx_Matrix local_m;
    for (int i = 0; i < 16; ++i) local_m.data()[i] = local[size_t(i)];
    // Both matrices are pure translations, so they simply add up: 10 along x from the parent and 5
    // along z from the node give (10, 0, 5). Element 3 holds the x part. The pivot stays at the
    // local (0, 0, 5), and these whole numbers allow a tolerance of zero.
    CTvx_Matrix global_m = local_m;
    global_m.data()[3] = 10.0f;
    EXPECT_TRUE(matrix_near(twin->pivot, local_m, 0.0f));
    EXPECT_TRUE(matrix_near(twin->global, global_m, 0.0f));
}

}  // namespace
