// The three motion codecs read through a motion expression block: plain keys folded into the
// node, smoothed samples, spline segments rebuilt frame by frame, the motion each one fills, and
// hostile records that must add nothing, or at most what their counts allow, in bounded time.
#include "anim/Limits.h"
#include "anim/blocks/MotExpBlock.h"
#include "nodes/Motion.h"
#include "anim/ParticleSystemDummy.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "scene/nodes/Lines.h"
#include "scene/mesh/MovableMesh.h"
#include "nodes/Movable.h"
#include "support/fileformat/KeyMath.h"
#include "support/anim/MotionBlockWorld.h"
#include "support/anim/MotionRecords.h"
#include "support/fileformat/TurnMatrices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tvxtest;

constexpr double kHalfPi = 1.5707963267948966;

// Flattens each key row by row, so the translation of a key sits at elements 3, 7 and 11. A null
// motion gives an empty list, which lets a test fail on the size instead of crashing.
std::vector<Mat16> keys_of(const SWmotion* m) {
    std::vector<Mat16> out;
    for (const SWmotionkey* k = m ? m->getfirstkey() : nullptr; k; k = k->getnext()) {
        Mat16 e;
        for (int i = 0; i < 16; ++i) e[size_t(i)] = k->matrix(i / 4, i % 4);
        out.push_back(e);
    }
    return out;
}

std::vector<uint32_t> frames_of(const SWmotion* m) {
    std::vector<uint32_t> out;
    for (const SWmotionkey* k = m ? m->getfirstkey() : nullptr; k; k = k->getnext()) out.push_back(k->frame);
    return out;
}

Bytes block_of(std::initializer_list<Bytes> records) { return mebk_payload(std::vector<Bytes>(records)); }

// ---- "KSUN" ----

TEST(PlainMotion, KeyZeroGoesIntoTheNodeAndTheRestAreRelativeToIt) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 0);
    const Mat16 before = translation16(5, 0, 0);
    node->settransform(matrix_of(before));
    // K = 3: translations (1,2,3), (1,2,4), (0,-1,0); angles (0,0,0), (0,0,pi/2), (pi/2,0,0).
    CodedMotion m;
    m.keys = 3;
    m.node = 7;
    // The stream goes channel by channel, not key by key: three x translations, three y, three z,
    // then the angles about x, y and z in the same way. Each channel holds one value per key.
    m.data = {1, 1, 0, 2, 2, -1, 3, 4, 0, 0, 0, float(kHalfPi), 0, 0, 0, 0, float(kHalfPi), 0};
    w.load(block_of({ksun_record(m)}));

    const Mat16 m0 = key16(euler_rotation(0, 0, 0), 1, 2, 3);
    const Mat16 m1 = key16(euler_rotation(0, 0, kHalfPi), 1, 2, 4);
    const Mat16 m2 = key16(euler_rotation(kHalfPi, 0, 0), 0, -1, 0);
    // Key 0 is applied after the node's own place, on the right: (5,0,0) and (1,2,3) put the node
    // at (6,2,3). The local, global, pivot and engine matrices must all agree on it.
    const Mat16 placed = mul16(before, m0);
    EXPECT_TRUE(matrix_near(node->gettransform(), placed, 1e-6f));
    EXPECT_TRUE(matrix_near(node->getglobalxform(), placed, 1e-6f));
    EXPECT_TRUE(matrix_near(node->getpivot(), placed, 1e-6f));
    EXPECT_TRUE(matrix_near(w.engines[0]->GetMatrix(), placed, 1e-6f));

    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(frames_of(node->getfirstmotion()), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_TRUE(matrix_near(matrix_of(keys[0]), kIdentity16, 0.0f));
    // Taking key 0 out of the later keys balances its move into the node: before x m0 x
    // inverse(m0) x m1 is before x m1, so the node still reaches the stored pose. Here key 1 keeps
    // the offset (1,2,4) - (1,2,3) = (0,0,1).
    EXPECT_TRUE(matrix_near(matrix_of(keys[1]), mul16(rigid_inverse(m0), m1), 1e-6f));
    EXPECT_TRUE(matrix_near(matrix_of(keys[2]), mul16(rigid_inverse(m0), m2), 1e-6f));
    // The direction of a key: a quarter turn about z stored transposed takes x to -y.
    EXPECT_TRUE(vector_near(apply_point(matrix_of(keys[1]), CTvx_Vector(1, 0, 0)), CTvx_Vector(0, -1, 1), 1e-6f));
}

TEST(PlainMotion, PureTranslationLeavesTheNodeWhereItWas) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 0);
    CodedMotion m;
    m.keys = 2;
    m.node = 7;
    // Two values per channel: key 0 is all zeros, so folding it into the node changes nothing, and
    // key 1 moves by 1 along x.
    m.data = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    w.load(block_of({ksun_record(m)}));
    EXPECT_TRUE(matrix_near(node->gettransform(), kIdentity16, 0.0f));
    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(matrix_near(matrix_of(keys[0]), kIdentity16, 0.0f));
    EXPECT_TRUE(matrix_near(matrix_of(keys[1]), translation16(1, 0, 0), 0.0f));
}

TEST(PlainMotion, OldRecordsTakeTheFirstMotionAndTheNodesKeyframeCount) {
    MotionBlockWorld w(3000);
    SWmeshnode* node = w.add_node(4, "old", 2);
    CodedMotion m;
    // An unnamed record gives no key count. The node's two keyframes supply it, and the twelve
    // floats are six channels of two values.
    m.named = false;
    m.node = 4;
    m.data = {0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    w.load(block_of({ksun_record(m)}));
    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(matrix_near(matrix_of(keys[1]), translation16(3, 0, 0), 0.0f));
}

// Without a key count in the record, K is the keyframe count of the engine node, for the engine
// kinds that carry one; any other engine node gives none.
TEST(PlainMotion, KeyCountComesFromEveryMovableEngineKind) {
    struct Kind {
        const char* label;
        std::function<std::unique_ptr<CTvx_Node>()> make;
        size_t keys;
    };
    // Takes the concrete type so that the keyframe count can be set before the pointer becomes a
    // plain CTvx_Node.
    auto movable = [](auto* n) {
        n->setkeyframes(3);
        return std::unique_ptr<CTvx_Node>(n);
    };
    const Kind kinds[] = {
        {"MovableMesh", [&] { return movable(new CTvx_MovableMesh()); }, 3},
        {"Camera", [&] { return movable(new CTvx_OriginalCamera()); }, 3},
        {"Dummy", [&] { return movable(new CTvx_Dummy()); }, 3},
        {"Bone", [&] { return movable(new CTvx_Bone()); }, 3},
        {"ParticleSystem", [&] { return movable(new CTvx_ParticleSystemDummy()); }, 3},
        {"Lines", [] { return std::unique_ptr<CTvx_Node>(new CTvx_Lines()); }, 0},
    };
    for (const Kind& k : kinds) {
        std::unique_ptr<CTvx_Node> engine = k.make();
        MotionBlockWorld w(3000);
        auto* node = new SWmovable();
        node->setid(5);
        // The movable only borrows the engine node; the unique_ptr above owns it.
        node->setmesh(engine.get());
        node->add(w.world.getrootnode());
        // An unnamed record fills the node's first motion, so there has to be one.
        node->addmotion(new SWmotion());
        CodedMotion m;
        m.named = false;
        m.node = 5;
        // Enough for three keys in six channels, so a result of 0 keys comes from the engine kind
        // and not from a lack of data.
        m.data = std::vector<float>(18, 0.0f);
        w.load(block_of({ksun_record(m)}));
        EXPECT_EQ(size_t(node->getfirstmotion()->getnumkeys()), k.keys) << k.label;
        // Lets go of the borrowed engine before this pass ends, when the world is destroyed first
        // and the engine after it.
        node->setmesh(nullptr);
    }
}

TEST(PlainMotion, NamedMotionIsCreatedOnceAndThenKept) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 0);
    CodedMotion m;
    m.name = "Wave";
    m.keys = 2;
    m.node = 7;
    m.data = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The same name and node with another translation, 9 instead of 1, so the keys show which of
    // the two records was used.
    CodedMotion again = m;
    again.data = {0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CTvx_MotExpBlock* first = w.load(block_of({ksun_record(m)}));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->GetKeptExisting());
    SWmotion* wave = node->getmotion("Wave");
    ASSERT_NE(wave, nullptr);
    EXPECT_STREQ(wave->gettargetname(), "box");
    // The motion the node already had, plus the new one.
    EXPECT_EQ(node->getmotions()->getnumelements(), 2);
    CTvx_MotExpBlock* second = w.load(block_of({ksun_record(again)}));
    // The second record still makes the existing motion the current one, but its keys are not
    // added or swapped in.
    EXPECT_TRUE(second->GetKeptExisting());
    EXPECT_EQ(second->GetCurrentMotion(), wave);
    const std::vector<Mat16> keys = keys_of(wave);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(matrix_near(matrix_of(keys[1]), translation16(1, 0, 0), 0.0f)) << "the first record's keys stay";
}

// ---- "KWVS" ----

// Samples of one smoothed record: N = 6 samples, K = 5 keys.
struct SmoothedRecord {
    // Five keys come out of six samples: the sixth, such as the 36 in x, makes no key of its own
    // and counts only through the smoothing of translations.
    std::vector<float> tx{0, 9, 18, 0, 9, 36}, ty{1, 1, 1, 1, 1, 1}, tz{0, 0, 0, 0, 0, 0};
    std::vector<float> ax{0, 0.3f, 0, 0, 1, 0}, ay{0, 0, 0.5f, 0, 0, 0}, az{0, 0, 0, 3.0f, 0.2f, 0};
    CodedMotion motion(uint8_t flags) const {
        CodedMotion m;
        m.keys = 5;
        m.samples = 6;
        m.flags = flags;
        m.node = 7;
        for (const auto* ch : {&tx, &ty, &tz, &ax, &ay, &az}) m.data.insert(m.data.end(), ch->begin(), ch->end());
        return m;
    }
};

// (1, 2, 3, 2, 1) / 9 from i = 2 on, with four copies of the last sample beyond the end.
std::vector<double> smoothed(const std::vector<float>& a) {
    // Filters from a copy, so each result is built from raw samples and not from smoothed
    // neighbours. The copies at the end keep x[i + 2] in range. For x = 0, 9, 18, 0, 9, 36 the
    // value at 2 is (0 + 18 + 54 + 0 + 9) / 9 = 9, and at 4 it is (18 + 0 + 27 + 72 + 36) / 9 =
    // 17. The first two samples stay as they are.
    std::vector<double> x(a.begin(), a.end());
    for (int i = 0; i < 4; ++i) x.push_back(a.back());
    std::vector<double> out(x.begin(), x.begin() + long(a.size()));
    for (size_t i = 2; i < a.size(); ++i) out[i] = (x[i - 2] + 2 * x[i - 1] + 3 * x[i] + 2 * x[i + 1] + x[i + 2]) / 9;
    return out;
}

struct SmoothCase {
    const char* label;
    uint8_t flags;
};

class SmoothedMotion : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothedMotion, KeysFollowTheSamplesAndTheFlags) {
    const SmoothCase& c = GetParam();
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 0);
    // Starts away from the origin to show that these records, unlike the plain ones, fold nothing
    // into the node.
    node->settransform(matrix_of(translation16(2, 0, 0)));
    const SmoothedRecord rec;
    CTvx_MotExpBlock* block = w.load(block_of({kwvs_record(rec.motion(c.flags))}));
    EXPECT_TRUE(w.world.exportedbyeditor());
    EXPECT_EQ(block->GetSampleCount(), 6);
    EXPECT_TRUE(matrix_near(node->gettransform(), translation16(2, 0, 0), 0.0f)) << "the node stays";

    // The upper four bits switch on smoothing of translations, the lower four that of rotations;
    // one set bit in a half is enough.
    const bool smooth_t = c.flags & 0xF0, smooth_r = c.flags & 0x0F;
    std::vector<double> tx(rec.tx.begin(), rec.tx.end()), ty(rec.ty.begin(), rec.ty.end());
    if (smooth_t) tx = smoothed(rec.tx), ty = smoothed(rec.ty);
    std::vector<Quat> q;
    for (size_t k = 0; k < 5; ++k) q.push_back(euler_quat(rec.ax[k], rec.ay[k], rec.az[k]));
    // Repeats the fifth rotation, not the sixth sample's, so the last key has a partner and is
    // averaged with itself.
    q.push_back(q.back());
    if (smooth_r)
        for (size_t k = 0; k < 5; ++k) q[k] = halfway(q[k], q[k + 1]);

    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_TRUE(matrix_near(matrix_of(keys[0]), kIdentity16, 0.0f));
    // Key 0 is replaced by the identity but not taken out of the others: its y of 1 is still in
    // every later key.
    for (size_t k = 1; k < 5; ++k)
        EXPECT_TRUE(matrix_near(matrix_of(keys[k]), key16(quat_rotation(q[k]), tx[k], ty[k], 0), 2e-5f)) << k;
}

INSTANTIATE_TEST_SUITE_P(Flags, SmoothedMotion,
                         ::testing::Values(SmoothCase{"Plain", 0x00}, SmoothCase{"Translations", 0x10},
                                           SmoothCase{"Rotations", 0x01}, SmoothCase{"Both", 0x81}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SmoothedMotionEdges, ThreeSamplesAreNotSmoothedAndTheLastRotationKeepsItsOwn) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 0);
    CodedMotion m;
    m.keys = 3;
    m.samples = 3;
    m.flags = 0x11;
    m.node = 7;
    // Smoothing would turn the last x into (0 + 18 + 81 + 54 + 27) / 9 = 20, so the 27 expected
    // below proves that three samples are left alone. The last three values are the turns about z.
    m.data = {0, 9, 27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1.0f, 2.0f};
    w.load(block_of({kwvs_record(m)}));
    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_NEAR(keys[1][3], 9.0f, 0.0f);
    EXPECT_NEAR(keys[2][3], 27.0f, 0.0f);
    // Rotations are still averaged at this length: turns of 1 and 2 radians about z give 1.5, and
    // the last key, having no successor, keeps its 2.
    const Quat q1 = halfway(euler_quat(0, 0, 1), euler_quat(0, 0, 2));
    EXPECT_TRUE(matrix_near(matrix_of(keys[1]), key16(quat_rotation(q1), 9, 0, 0), 2e-6f));
    EXPECT_TRUE(matrix_near(matrix_of(keys[2]), key16(euler_rotation(0, 0, 2), 27, 0, 0), 2e-6f));
}

TEST(SmoothedMotionEdges, OldRecordKeepsTheBlocksEarlierSampleCount) {
    MotionBlockWorld w(3000);
    SWmeshnode* a = w.add_node(1, "a", 2);
    SWmeshnode* b = w.add_node(2, "b", 2);
    // The first old record takes K = 2 as the count; the second reads 2 samples per channel too.
    CodedMotion m;
    m.named = false;
    m.node = 1;
    m.data = {0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CodedMotion n = m;
    n.node = 2;
    n.data = {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    CTvx_MotExpBlock* block = w.load(block_of({kwvs_record(m), kwvs_record(n)}));
    // The count lives in the block and not in a record, so it outlasts the first record and sizes
    // the channels of the second.
    EXPECT_EQ(block->GetSampleCount(), 2);
    ASSERT_EQ(keys_of(a->getfirstmotion()).size(), 2u);
    ASSERT_EQ(keys_of(b->getfirstmotion()).size(), 2u);
    EXPECT_TRUE(matrix_near(matrix_of(keys_of(b->getfirstmotion())[1]), translation16(6, 0, 0), 0.0f));
}

TEST(SmoothedMotionEdges, MissingNodeStopsEarlyButMarksTheWorld) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 3);
    CodedMotion m = SmoothedRecord().motion(0);
    m.node = 99;
    CTvx_MotExpBlock* block = w.load(block_of({kwvs_record(m)}));
    // The mark is made before the node is looked up, while the counts are read only after a node
    // is found.
    EXPECT_TRUE(w.world.exportedbyeditor());
    EXPECT_EQ(block->GetTargetNode(), nullptr);
    EXPECT_EQ(block->GetCurrentMotion(), nullptr);
    EXPECT_EQ(block->GetSampleCount(), 0) << "stopped before the counts";
    EXPECT_EQ(node->getfirstmotion()->getnumkeys(), 0);
}

// ---- "KSPS" ----

// The spline value at frame t of the segment (b, y0) - (e, y1) with the first knot's cubic and
// quadratic coefficients: the cubic through both knots, worked out here in long double.
double spline_value(int64_t b, int64_t e, double y0, double y1, float c3, float c2, int64_t t) {
    // A segment of no length would divide by zero below; it is the value of its knot.
    if (b == e) return y0;
    const long double B = b, E = e;
    // The two upper coefficients are given; the linear one follows from subtracting the cubic at b
    // from the cubic at e and solving for c1. With both coefficients 0 it is the plain slope: from
    // 6 at frame 6 to 1 at frame 11 it gives -1.
    const long double c1 = ((B * B - E * E) * c2 + (y1 - y0) + (B * B * B - E * E * E) * c3) / (E - B);
    const float c1f = float(c1);
    // Uses the rounded linear coefficient, so the curve still meets y0 at b. For the slope of -1
    // from 6 at frame 6, this is 6 + 6 = 12, and frame 8 gives 12 - 8 = 4.
    const float c0f = float(y0 - B * c1f - B * B * c2 - B * B * B * c3);
    const long double T = t;
    return double(c3 * T * T * T + c2 * T * T + c1f * T + c0f);
}

// Twelve frames; x through five cubic knots, y one single value, z two knots whose tail runs to
// the end value; the rotation a constant quarter turn about z.
SplineMotion twelve_frame_spline(int32_t node) {
    SplineMotion s;
    s.node = node;
    s.knots[0] = {{0, 0.0f, 0.001f, 0.01f}, {2, 1.0f, 0.0f, 0.0f}, {5, 4.0f, -0.002f, 0.03f}, {8, 2.0f, 0.0f, 0.1f},
                  {10, -1.0f, 0.01f, 0.0f}};
    s.knots[1] = {{0, 3.0f, 0, 0, true}};
    s.knots[2] = {{0, 0.0f, 0, 0, true}, {6, 6.0f, 0.0f, 0.0f}};
    // The last four channels are a quaternion. Sine and cosine of the half angle, 45 degrees, are
    // both the root of one half, which makes a turn of 90 degrees.
    const float h = float(std::sqrt(0.5));
    s.knots[3] = {{0, 0.0f, 0, 0, true}};
    s.knots[4] = {{0, 0.0f, 0, 0, true}};
    s.knots[5] = {{0, h, 0, 0, true}};
    s.knots[6] = {{0, h, 0, 0, true}};
    // One value per channel for the last frame of the motion, which the stretch after each
    // channel's last knot runs to: x goes from -1 at frame 10 to 5 at frame 11.
    s.end = {5.0f, 3.0f, 1.0f, 0.0f, 0.0f, h, h};
    return s;
}

TEST(SplineMotion, RebuildsEveryFrameOfTheEngineNodeInOrder) {
    MotionBlockWorld w;
    // The frame count is taken from the node's keyframes, 12 here; the knots of the record reach
    // only to frame 10.
    SWmeshnode* node = w.add_node(7, "box", 12);
    const SplineMotion s = twelve_frame_spline(7);
    CTvx_MotExpBlock* block = w.load(block_of({ksps_record(s)}));
    EXPECT_TRUE(w.world.exportedbyeditor());
    // The keys land in the node's first motion, yet the block keeps no current motion after a
    // spline record.
    EXPECT_EQ(block->GetCurrentMotion(), nullptr);
    EXPECT_FALSE(block->GetKeptExisting());
    const SWmotion* motion = node->getfirstmotion();
    ASSERT_EQ(frames_of(motion), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

    // Finds the last knot at or before t and evaluates the segment that starts there: for x, frame
    // 6 falls between the knots at 5 and 8. After the last knot the segment runs to frame 11, the
    // last of the twelve, and its end value.
    auto channel = [&](const std::vector<SplineKnot>& k, float end, int64_t t) {
        size_t i = 0;
        while (i + 1 < k.size() && int64_t(k[i + 1].frame) <= t) ++i;
        if (i + 1 < k.size()) return spline_value(k[i].frame, k[i + 1].frame, k[i].value, k[i + 1].value, k[i].cubic,
                                                  k[i].quadratic, t);
        return spline_value(k[i].frame, 11, k[i].value, end, k[i].cubic, k[i].quadratic, t);
    };
    const std::vector<Mat16> keys = keys_of(motion);
    const Mat3 quarter_z = euler_rotation(0, 0, kHalfPi);
    for (int64_t t = 0; t < 12; ++t) {
        const Mat16 want = key16(quarter_z, channel(s.knots[0], s.end[0], t), channel(s.knots[1], s.end[1], t),
                                 channel(s.knots[2], s.end[2], t));
        EXPECT_TRUE(matrix_near(matrix_of(keys[size_t(t)]), want, 2e-5f)) << "frame " << t;
    }
    // The segments pass through their knots.
    EXPECT_NEAR(keys[5][3], 4.0f, 1e-4f);
    EXPECT_NEAR(keys[8][3], 2.0f, 1e-4f);
    EXPECT_NEAR(keys[6][11], 6.0f, 1e-5f);
    // The rotation's direction: x goes to -y.
    EXPECT_TRUE(vector_near(apply_point(matrix_of(keys[3]), CTvx_Vector(1, 0, 0)),
                            CTvx_Vector(keys[3][3], keys[3][7] - 1, keys[3][11]), 1e-6f));
}

TEST(SplineMotion, LastKnotOnTheLastFrameHoldsItsValue) {
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", 12);
    SplineMotion s = twelve_frame_spline(7);
    // The second knot already sits on the last frame, so no stretch is left after it. Its 6 must
    // win over the end value 1, and its coefficients of 0.5 must have no effect.
    s.knots[2] = {{0, 0.0f, 0, 0, true}, {11, 6.0f, 0.5f, 0.5f}};
    w.load(block_of({ksps_record(s)}));
    const std::vector<Mat16> keys = keys_of(node->getfirstmotion());
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys[11][11], 6.0f);
}

TEST(SplineMotion, MotionWithKeysIsKeptAndNoKeyInfoRenumbersAnEarlierMotion) {
    MotionBlockWorld w;
    SWmeshnode* a = w.add_node(1, "a", 2);
    SWmeshnode* b = w.add_node(2, "b", 12);
    const CTvx_Matrix k;
    // One key is enough to make the motion count as filled, so the spline record must leave it
    // alone.
    b->getfirstmotion()->addkey(uint32_t(0), &k, true);
    CodedMotion plain;
    plain.keys = 2;
    plain.node = 1;
    plain.data = std::vector<float>(12, 0.0f);
    // The list comes after the spline record, which leaves no current motion. If the block still
    // held the motion of the plain record, a's frames 0 and 1 would become 40 and 50.
    const uint32_t renumber[] = {40, 50};
    CTvx_MotExpBlock* block = w.load(block_of({ksun_record(plain), ksps_record(twelve_frame_spline(2)), ksti_list(renumber)}));
    EXPECT_TRUE(block->GetKeptExisting());
    EXPECT_EQ(b->getfirstmotion()->getnumkeys(), 1);
    EXPECT_EQ(frames_of(a->getfirstmotion()), (std::vector<uint32_t>{0, 1}));
}

TEST(SplineMotion, DicotomicOrdersOfTheFormat) {
    const std::vector<std::pair<int32_t, std::vector<int32_t>>> cases = {
        {0, {}},
        {4, {0, 1, 2, 3}},
        {5, {1, 2, 3, 4, 0}},
        {10, {2, 3, 7, 8, 1, 5, 6, 9, 0, 4}},
        {16, {4, 5, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 1, 9, 0, 8}},
    };
    for (const auto& [n, want] : cases) {
        EXPECT_EQ(CTvx_MotExpBlock::CreateDicotomicOrder(n), want) << n;
        // Reader and test writer each build the order on their own. Both are held to the fixed
        // table, so a mistake made alike in both would still show.
        EXPECT_EQ(dicotomic_order(n), want) << "the writer's own order, " << n;
    }
    // Once sorted, a permutation of 0 to n - 1 has i at place i; a repeated or lost index breaks
    // that at some place.
    for (int32_t n = 0; n < 300; ++n) {
        std::vector<int32_t> o = CTvx_MotExpBlock::CreateDicotomicOrder(n);
        std::sort(o.begin(), o.end());
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(o[size_t(i)], i) << "a permutation of " << n;
    }
}

TEST(SplineMotion, SingleValueBitIsTestedAndCleared) {
    // The top bit is the mark and the rest, 12, is the number. The test changes the word it is
    // given, so a second call on the same word answers false: a caller has to keep the first
    // answer.
    int32_t word = int32_t(0x8000000Cu);
    EXPECT_TRUE(CTvx_MotExpBlock::IsASingleValue(&word));
    EXPECT_EQ(word, 12);
    EXPECT_FALSE(CTvx_MotExpBlock::IsASingleValue(&word));
    EXPECT_EQ(word, 12);
}

// ---- hostile records ----

struct HostileCase {
    const char* label;
    Bytes record;
    // The frame count a spline record gets; records with counts of their own do not need it.
    int32_t node_keyframes;
    size_t keys;         // keys of node 7's first motion afterwards
    bool block_answer;   // the block's own answer
};

CodedMotion kwvs(int32_t keys, int32_t samples, std::vector<float> data) {
    CodedMotion m;
    m.keys = keys;
    m.samples = samples;
    m.node = 7;
    m.data = std::move(data);
    return m;
}

std::vector<HostileCase> hostile_cases() {
    std::vector<HostileCase> c;
    const int32_t cap = int32_t(tvx::anim::kMaxMotionFrames);
    // One above the cap must be refused outright, not cut down to the cap.
    CodedMotion over;
    over.keys = cap + 1;
    over.node = 7;
    c.push_back({"PlainKeysOverTheCap", ksun_record(over), 0, 0, true});
    CodedMotion negative;
    negative.keys = -3;
    negative.node = 7;
    c.push_back({"PlainNegativeKeys", ksun_record(negative), 0, 0, true});
    CodedMotion short_stream;
    short_stream.keys = 3;
    short_stream.node = 7;
    // Three keys need 18 floats and two are given. The count is acceptable, so all three keys are
    // still made.
    short_stream.data = {1, 2};  // the rest reads as 0
    c.push_back({"PlainShortStreamFillsZeros", ksun_record(short_stream), 0, 3, true});
    CodedMotion garbage = short_stream;
    // Stands in for the packed stream while the count stays valid, so the result is the same three
    // keys.
    garbage.zipped = Bytes{1, 2, 3, 4, 5};
    c.push_back({"PlainStreamNotDeflate", ksun_record(garbage), 0, 3, true});
    CodedMotion long_zip = short_stream;
    // Claims a gigabyte of packed data in a tiny record. Unlike a stream that merely unpacks to
    // too little, this drops the record and makes no keys.
    long_zip.zipped_length = 1u << 30;
    c.push_back({"ZippedLengthBeyondTheRecord", ksun_record(long_zip), 0, 0, true});
    // All 18 floats for three samples are there, so only the fourth key, which has no sample, can
    // be the reason for refusing.
    c.push_back({"SmoothedMoreKeysThanSamples", kwvs_record(kwvs(4, 3, std::vector<float>(18, 1.0f))), 0, 0, true});
    c.push_back({"SmoothedNoSamplesNoKeys", kwvs_record(kwvs(0, 0, {})), 0, 0, true});
    c.push_back({"SmoothedSamplesOverTheCap", kwvs_record(kwvs(2, cap + 1, {})), 0, 0, true});
    c.push_back({"SmoothedShortStream", kwvs_record(kwvs(2, 5, {7})), 0, 2, true});
    c.push_back({"SmoothedNegativeSamples", kwvs_record(kwvs(0, -1, {})), 4, 0, true});

    SplineMotion neg = twelve_frame_spline(7);
    // Written in place of the true knot counts. The first six match the knots, which leaves the -1
    // as the one fault.
    neg.counts = std::array<int32_t, 7>{5, 1, 2, 1, 1, 1, -1};
    c.push_back({"SplineNegativeKnotCount", ksps_record(neg), 12, 0, true});
    SplineMotion none = twelve_frame_spline(7);
    none.knots[4].clear();
    c.push_back({"SplineChannelWithoutKnots", ksps_record(none), 12, 0, true});
    SplineMotion many = twelve_frame_spline(7);
    many.counts = std::array<int32_t, 7>{5, 1, 2, 1, 1, 1, 1 << 28};
    c.push_back({"SplineKnotsBeyondTheBytes", ksps_record(many), 12, 0, true});
    SplineMotion more_than_frames = twelve_frame_spline(7);
    // Fourteen knots cannot fit on twelve frames, so the record is refused although its bytes are
    // all present.
    more_than_frames.knots[1].assign(14, SplineKnot{3, 1.0f, 0, 0, true});
    c.push_back({"SplineMoreKnotsThanFrames", ksps_record(more_than_frames), 12, 0, true});
    SplineMotion far = twelve_frame_spline(7);
    // The knots are out of order and near the top of the 32-bit range, where a cubed frame number
    // is beyond 64-bit integers. Their count is acceptable, so the motion still gets one key for
    // each of its twelve frames.
    far.knots[0] = {{0x7FFFFFFF, 1.0f, 1.0f, 1.0f}, {0, 2.0f, 0, 0}, {0x7FFFFFFE, 1.0f, 0, 0}};
    c.push_back({"SplineKnotFramesFarAway", ksps_record(far), 12, 12, true});
    // The record itself is well formed; the excess comes from the node's keyframe count.
    c.push_back({"SplineFramesOverTheCap", ksps_record(twelve_frame_spline(7)), cap + 1, 0, true});
    Bytes cut = ksps_record(twelve_frame_spline(7));
    cut.resize(8 + 20);  // the header cut short inside the block: the record ends with the block
    c.push_back({"SplineHeaderCut", cut, 12, 0, true});
    return c;
}

class HostileMotion : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileMotion, AddsNothingBeyondWhatItsCountsAllow) {
    const HostileCase& c = GetParam();
    MotionBlockWorld w;
    SWmeshnode* node = w.add_node(7, "box", c.node_keyframes);
    // Starts as the opposite of what the cases expect, so the load has to set it.
    bool answer = false;
    ByteWriter payload;
    payload.raw(c.record).tag("END ");
    w.load(payload.bytes(), &answer);
    EXPECT_EQ(node->getfirstmotion()->getnumkeys(), int32_t(c.keys));
    // Each case expects true: a refused record is skipped without failing the block around it.
    EXPECT_EQ(answer, c.block_answer);
}

INSTANTIATE_TEST_SUITE_P(Records, HostileMotion, ::testing::ValuesIn(hostile_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
