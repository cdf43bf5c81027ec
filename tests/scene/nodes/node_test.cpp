// Scene nodes: the node record, the flags, and the walks over sibling chains (order, nearest hit,
// scene box, find, flattening); the node group's record.
#include "fileformat/io/Bytes.h"
#include "fileformat/records/ContainerBase.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/nodes/Node.h"
#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SceneTestObjects.h"
#include "support/fileformat/TestContainers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tvxtest;
using tvx::fourcc;

namespace {

// A rotation of a quarter turn about z followed by a translation, row by row: it does not
// commute with a translation, so composition order shows.
constexpr Matrix16 kTurnAndShift = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};

CTvx_Matrix matrix_of(const Matrix16& m) {
    CTvx_Matrix r;
    for (int i = 0; i < 16; ++i) r(i / 4, i % 4) = m[i];
    return r;
}

CTvx_Matrix translation(float x, float y, float z) {
    CTvx_Matrix m;
    m(0, 3) = x, m(1, 3) = y, m(2, 3) = z;
    return m;
}

struct FlagCase {
    uint32_t flags;
    bool hidden;
    bool check_hit;
};

TEST(NodeRecord, FlagBitZeroHidesTheNodeAndTakesItOutOfHitTests) {
    const FlagCase cases[] = {{1, true, false}, {0, false, true}, {6, false, true}, {0xFFFFFFFF, true, false}};
    for (const FlagCase& c : cases) {
        MemoryReader r(node_record("Box", kTurnAndShift, c.flags));
        CTvx_Node node;
        ASSERT_TRUE(node.Load(&r.hunk)) << c.flags;
        EXPECT_EQ(node.GetHiddenFlag(), c.hidden) << c.flags;
        EXPECT_EQ(node.GetCheckHitFlag(), c.check_hit) << c.flags;
        EXPECT_STREQ(node.GetName(), "Box");
        EXPECT_TRUE(matrix_near(node.GetMatrix(), kTurnAndShift, 0.0f));
        // The world matrix follows only at the next transform walk.
        EXPECT_TRUE(matrix_near(node.GetTransformMatrix(), kIdentity16, 0.0f));
    }
}

TEST(NodeRecord, EmptyNameReadsAsNoName) {
    MemoryReader r(node_record(std::nullopt, kIdentity16, 0));
    CTvx_Node node;
    ASSERT_TRUE(node.Load(&r.hunk));
    EXPECT_EQ(node.GetName(), nullptr);
}

TEST(NodeRecord, Version0100NamesAreNulTerminated) {
    MemoryReader r(node_record("Lamp", kTurnAndShift, 1, "0100"));
    r.hunk.SetVersion(version_code("0100"));
    CTvx_Node node;
    ASSERT_TRUE(node.Load(&r.hunk));
    EXPECT_STREQ(node.GetName(), "Lamp");
    EXPECT_TRUE(matrix_near(node.GetMatrix(), kTurnAndShift, 0.0f));
    EXPECT_TRUE(node.GetHiddenFlag());
}

TEST(NodeRecord, ShortRecordAnswersFalseAndKeepsWhatWasRead) {
    Bytes bytes = node_record("Cut", kTurnAndShift, 1);
    bytes.resize(bytes.size() - 4 - 8 * 4);  // flags and the last two rows missing
    MemoryReader r(bytes);
    CTvx_Node node;
    EXPECT_FALSE(node.Load(&r.hunk));
    EXPECT_STREQ(node.GetName(), "Cut");
    EXPECT_FLOAT_EQ(node.GetMatrix()(1, 3), 6.0f);
    EXPECT_FALSE(node.GetHiddenFlag());  // flags read as 0
    EXPECT_FALSE(node.Load(nullptr));
}

TEST(NodeRecord, SaveWritesTheRecordTheWriterWrites) {
    MemoryReader r(node_record("Box", kTurnAndShift, 9));
    CTvx_Node node;
    ASSERT_TRUE(node.Load(&r.hunk));
    bool ok = false;
    EXPECT_EQ(saved_bytes(node, &ok), node_record("Box", kTurnAndShift, 1));
    EXPECT_TRUE(ok);
}

TEST(NodeFlags, SetHiddenWithoutCheckHitLeavesCheckHit) {
    CTvx_Node node;
    node.SetHiddenFlag(true, false);
    EXPECT_TRUE(node.GetHiddenFlag());
    EXPECT_TRUE(node.GetCheckHitFlag());
    node.SetHiddenFlag(true, true);
    EXPECT_FALSE(node.GetCheckHitFlag());
    node.SetHiddenFlag(false, true);
    EXPECT_TRUE(node.GetCheckHitFlag());
}

TEST(NodeNames, FindMatchesWholeNamesOnlyAndNeverAnUnnamedNode) {
    CTvx_Node unnamed;
    EXPECT_EQ(unnamed.Find(""), nullptr);
    EXPECT_EQ(unnamed.Find("x"), nullptr);
    CTvx_Node named;
    named.SetName("Wheel");
    named.SetName(nullptr);  // keeps the name
    EXPECT_EQ(named.Find("Wheel"), &named);
    EXPECT_EQ(named.Find("Whee"), nullptr);
    EXPECT_EQ(named.Find("Wheel2"), nullptr);
    EXPECT_EQ(named.Find(nullptr), nullptr);
}

TEST(NodeMatrices, MoveTranslatesAlongTheNodesOwnAxes) {
    CTvx_Node node;
    node.SetMatrix(matrix_of(kTurnAndShift));
    node.Move(1, 0, 0);
    // The local x axis points along world y after the quarter turn.
    EXPECT_TRUE(matrix_near(node.GetMatrix(), {0, -1, 0, 5, 1, 0, 0, 7, 0, 0, 1, 7, 0, 0, 0, 1}, 1e-6f));
}

// Two top-level nodes A (with child A1, which has a non-node child) and B, under a tree root.
class NodeWalks : public ::testing::Test {
protected:
    void SetUp() override {
        a_ = new ProbeNode("A", &log_);
        a1_ = new ProbeNode("A1", &log_);
        b_ = new ProbeNode("B", &log_);
        group_ = new CTvx_NodeContainer();
        root_.AddChild(group_);
        group_->AddChild(a_);
        group_->AddChild(new TestContainer("not a node"));
        group_->AddChild(b_);
        a_->AddChild(a1_);
        a1_->AddChild(new TestContainer("leaf"));
    }

    TestRoot root_;
    std::vector<std::string> log_;
    CTvx_NodeContainer* group_ = nullptr;
    ProbeNode* a_ = nullptr;
    ProbeNode* a1_ = nullptr;
    ProbeNode* b_ = nullptr;
};

TEST_F(NodeWalks, EveryWalkVisitsInPreOrderAndPassesOverOtherContainers) {
    a_->RenderRecurse(nullptr, nullptr, nullptr, CTvx_Matrix());
    a_->HitTestRecurse(CTvx_Matrix(), 0, 0, 0);
    a_->FindRecurse("nobody");
    a_->InitRecurse();
    a_->CreateBoundBoxRecurse();
    a_->TransformRecurse(CTvx_Matrix());
    const std::vector<std::string> expected = {
        "A.Render",         "A1.Render",         "B.Render",          //
        "A.HitTest",        "A1.HitTest",        "B.HitTest",         //
        "A.Find",           "A1.Find",           "B.Find",            //
        "A.Init",           "A1.Init",           "B.Init",            //
        "A.CreateBoundBox", "A1.CreateBoundBox", "B.CreateBoundBox",  //
        "A.Transform",      "A1.Transform",      "B.Transform"};
    EXPECT_EQ(log_, expected);
}

TEST_F(NodeWalks, FindAnswersTheFirstMatchInPreOrder) {
    b_->SetName("A1");
    EXPECT_EQ(a_->FindRecurse("A1"), a1_);
    EXPECT_EQ(a_->FindRecurse("B"), nullptr);  // renamed
    EXPECT_EQ(a_->FindRecurse("A"), a_);
    EXPECT_EQ(a1_->FindRecurse("A"), nullptr);  // a walk covers what follows, never what precedes
}

TEST_F(NodeWalks, TransformComposesParentThenLocal) {
    a_->SetMatrix(matrix_of(kTurnAndShift));
    a1_->SetMatrix(translation(1, 0, 0));
    b_->SetMatrix(translation(0, 0, 2));
    a_->TransformRecurse(translation(100, 0, 0));
    // World of A: T(100) * TurnAndShift; of A1: that * T(1, 0, 0), whose x step turns into +y.
    EXPECT_TRUE(matrix_near(a_->GetTransformMatrix(), {0, -1, 0, 105, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}, 1e-5f));
    EXPECT_TRUE(matrix_near(a1_->GetTransformMatrix(), {0, -1, 0, 105, 1, 0, 0, 7, 0, 0, 1, 7, 0, 0, 0, 1}, 1e-5f));
    EXPECT_TRUE(matrix_near(b_->GetTransformMatrix(), {1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1}, 1e-5f));
    // Transform runs after the node's own world matrix is set.
    EXPECT_TRUE(matrix_near(a1_->seen_world, a1_->GetTransformMatrix(), 0.0f));
}

CTvx_NodeHit hit_at(float depth) {
    CTvx_NodeHit h;
    h.hit = true;
    h.depth = depth;
    return h;
}

TEST_F(NodeWalks, HitTestKeepsTheNearestHitAndTheFirstOfEqualDepths) {
    a1_->hit_answer = hit_at(-0.5f);
    b_->hit_answer = hit_at(-0.2f);
    CTvx_NodeHit r = a_->HitTestRecurse(CTvx_Matrix(), 0, 0, 0);
    EXPECT_TRUE(r.hit);
    EXPECT_FLOAT_EQ(r.depth, -0.2f);

    // A record that says "no hit" never wins, however near its depth.
    b_->hit_answer = CTvx_NodeHit{};
    b_->hit_answer.depth = 10.0f;
    r = a_->HitTestRecurse(CTvx_Matrix(), 0, 0, 0);
    EXPECT_FLOAT_EQ(r.depth, -0.5f);

    // Equal depths: the one met first (A1) stays.
    a1_->hit_answer.u = 1.0f;
    b_->hit_answer = hit_at(-0.5f);
    b_->hit_answer.u = 2.0f;
    r = a_->HitTestRecurse(CTvx_Matrix(), 0, 0, 0);
    EXPECT_FLOAT_EQ(r.u, 1.0f);
}

TEST_F(NodeWalks, HitTestWithoutHitsAnswersNoHitAtTheLowestDepth) {
    const CTvx_NodeHit r = a_->HitTestRecurse(CTvx_Matrix(), 0, 0, 0);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.depth, -3.4028235e38f);
    EXPECT_EQ(r.mesh, nullptr);
}

TEST_F(NodeWalks, SceneBoxWithoutNodeBoxesIsEmpty) {
    CTvx_BoundBox box(0, 1, 0, 1, 0, 1);
    EXPECT_FALSE(a_->GetBoundBoxRec(box, CTvx_Matrix()));
    EXPECT_TRUE(box.IsEmpty());
    EXPECT_EQ(box.minx, 3.4028235e38f);
    EXPECT_EQ(box.maxx, -3.4028235e38f);
}

TEST_F(NodeWalks, SceneBoxJoinsEveryBoxUnderTheLocalMatrices) {
    a_->SetMatrix(translation(10, 0, 0));
    a_->box = CTvx_BoundBox(-1, 1, -1, 1, -1, 1);
    a1_->SetMatrix(translation(0, 5, 0));
    a1_->box = CTvx_BoundBox(0, 1, 0, 1, 0, 1);
    b_->SetMatrix(translation(0, 0, -3));
    b_->box = CTvx_BoundBox(0, 1, 0, 1, 0, 1);
    // Stored world matrices are not used: a walk with another matrix must not matter.
    a_->TransformRecurse(translation(1000, 1000, 1000));
    CTvx_BoundBox box;
    ASSERT_TRUE(a_->GetBoundBoxRec(box, translation(0, 0, 100)));
    // A: x 9..11, y -1..1, z 99..101; A1 under A: x 10..11, y 5..6, z 100..101; B: x 0..1,
    // y 0..1, z 97..98.
    EXPECT_FLOAT_EQ(box.minx, 0);
    EXPECT_FLOAT_EQ(box.maxx, 11);
    EXPECT_FLOAT_EQ(box.miny, -1);
    EXPECT_FLOAT_EQ(box.maxy, 6);
    EXPECT_FLOAT_EQ(box.minz, 97);
    EXPECT_FLOAT_EQ(box.maxz, 101);

    // Only the child has a box: the answer is still true.
    a_->box.reset();
    b_->box.reset();
    ASSERT_TRUE(a_->GetBoundBoxRec(box, CTvx_Matrix()));
    EXPECT_FLOAT_EQ(box.minx, 10);
    EXPECT_FLOAT_EQ(box.maxy, 6);
}

TEST(NodeFlatten, ChainHoldsEveryNodeWithComposedLocalMatrices) {
    TestRoot root;
    std::vector<std::string> log;
    auto* group = new CTvx_NodeContainer();
    root.AddChild(group);
    auto* a = new ProbeNode("A", &log);
    auto* b = new ProbeNode("B", &log);
    auto* c = new ProbeNode("C", &log);
    group->AddChild(a);
    a->AddChild(b);
    b->AddChild(c);
    const CTvx_Matrix ma = matrix_of(kTurnAndShift), mb = translation(1, 2, 3), mc = translation(0, 0, 1);
    a->SetMatrix(ma);
    b->SetMatrix(mb);
    c->SetMatrix(mc);

    clear_message_log();
    auto* watcher = new TestContainer("watcher");
    root.AddChild(watcher);
    watcher->Subscribe(tvx::kMsgAttached, fourcc("NODE"));
    clear_message_log();

    a->FlattenHierarchy();
    EXPECT_EQ(group->GetChild(), a);
    EXPECT_EQ(a->GetNext(), b);
    EXPECT_EQ(b->GetNext(), c);
    EXPECT_EQ(c->GetNext(), nullptr);
    EXPECT_EQ(a->GetChild(), nullptr);
    EXPECT_EQ(b->GetChild(), nullptr);
    EXPECT_EQ(b->GetParent(), group);
    EXPECT_EQ(c->GetParent(), group);
    // B = A * B = TurnAndShift * T(1, 2, 3): translation (5 - 2, 6 + 1, 7 + 3).
    EXPECT_TRUE(matrix_near(b->GetMatrix(), {0, -1, 0, 3, 1, 0, 0, 7, 0, 0, 1, 10, 0, 0, 0, 1}, 1e-6f));
    // C = A * B * C: one more unit along z.
    EXPECT_TRUE(matrix_near(c->GetMatrix(), {0, -1, 0, 3, 1, 0, 0, 7, 0, 0, 1, 11, 0, 0, 0, 1}, 1e-6f));
    EXPECT_TRUE(matrix_near(a->GetMatrix(), ma, 0.0f));
    // Moving a node links it again with its subtree of the moment: B is announced with C still
    // under it, then C once more when it moves in turn.
    std::vector<CTvx_Container*> announced;
    for (const MessageRecord& m : message_log())
        if (m.receiver == watcher && m.message == tvx::kMsgAttached) announced.push_back(m.sender);
    EXPECT_EQ(announced, (std::vector<CTvx_Container*>{b, c, c}));
}

TEST(NodeGroupRecord, ReadsTheNameAloneFrom0200On) {
    for (const char* version : {"0200", "0300", "0240"}) {
        Bytes bytes = node_group_record("Scene", version);
        const Bytes tail = old_record("NODE", node_record("X", kIdentity16, 0, version));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        MemoryReader r(bytes);
        r.hunk.SetVersion(version_code(version));
        TestRoot root;
        auto* group = new CTvx_NodeContainer();
        root.AddChild(group);
        ASSERT_TRUE(group->Load(&r.hunk)) << version;
        EXPECT_STREQ(group->GetName(), "Scene");
        EXPECT_EQ(group->GetChild(), nullptr) << version;
        EXPECT_EQ(r.hunk.GetPosition(), 4 + 5) << version;
    }
}

TEST(NodeGroupRecord, NameSetterKeepsTheNameOnNull) {
    CTvx_NodeContainer group;
    EXPECT_EQ(group.GetName(), nullptr);
    EXPECT_TRUE(group.SetName("World"));
    EXPECT_TRUE(group.SetName(nullptr));
    EXPECT_STREQ(group.GetName(), "World");
    MemoryReader r(node_group_record(std::nullopt));
    CTvx_NodeContainer unnamed;
    EXPECT_TRUE(unnamed.Load(&r.hunk));
    EXPECT_EQ(unnamed.GetName(), nullptr);
    EXPECT_FALSE(unnamed.Load(nullptr));
}

}  // namespace
