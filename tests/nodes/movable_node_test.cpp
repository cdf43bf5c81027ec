// Movable nodes grown to their whole form: construction state, the transform properties against
// loaded namesakes, the transform helpers, hide state and dummy kinds, reparenting of the node
// and its engine node, copies, and camera copies.
#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/math/Quaternion.h"
#include "interact/values/Property.h"
#include "scene/nodes/Bone.h"
#include "scene/nodes/Camera.h"
#include "scene/nodes/Dummy.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"
#include "support/anim/MotionScene.h"
#include "support/interact/PropertyRecords.h"
#include "support/scene/SceneRecords.h"
#include "nodes/CameraNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace tvxtest;

// A quarter turn about z (x goes to y), written out.
CTvx_Matrix quarter_z() {
    CTvx_Matrix r;
    // SetRow counts rows from 1, while the (row, column) access used elsewhere counts from 0. Row
    // 1 makes the new x equal to -y and row 2 makes the new y equal to x.
    r.SetRow(1, 0, -1, 0, 0);
    r.SetRow(2, 1, 0, 0, 0);
    r.SetRow(3, 0, 0, 1, 0);
    r.SetRow(4, 0, 0, 0, 1);
    return r;
}

// The matrix is passed by value, so the caller's own matrix keeps its translation.
CTvx_Matrix with_translation(CTvx_Matrix m, float x, float y, float z) {
    m.settranslation(CTvx_Vector(x, y, z));
    return m;
}

TEST(MovableState, ConstructionStartsEverythingAtRest) {
    SWmovable n;
    const CTvx_Matrix identity;
    EXPECT_EQ(n.gettype(), 1);
    // A tolerance of 0 is right here, since nothing has been computed yet and every matrix must be
    // exactly the identity.
    for (const CTvx_Matrix* m : {&n.gettransform(), &n.getcurxform(), &n.getglobalxform(), &n.getpivot(),
                                 &n.getpendingxform(), &n.getarcballmatrix(), &n.gettransformworld(),
                                 &n.getbaseglobalxform()})
        EXPECT_TRUE(matrix_near(*m, identity, 0.0f));
    EXPECT_FALSE(n.getarcball());
    EXPECT_EQ(n.getmesh(), nullptr);
    EXPECT_FALSE(n.gethidestatus());
    EXPECT_FALSE(n.getinitialhidestatus());
    EXPECT_EQ(n.getrotationchannel(), nullptr);
    EXPECT_EQ(n.gettranslationchannel(), nullptr);
    EXPECT_EQ(n.getcompletion(), 0);
    EXPECT_EQ(n.getlockbits(), 0);
    EXPECT_EQ(n.getfirstmotion(), nullptr);
    EXPECT_EQ(n.getfirstcontroller(), nullptr);
    EXPECT_TRUE(n.isvisibletoendusers());
    n.setarcball();
    EXPECT_TRUE(n.getarcball());
    // The lock flags are separate bits, and X together with Z makes 5.
    n.setlockbits(tvx::nodes::kLockX | tvx::nodes::kLockZ);
    EXPECT_EQ(n.getlockbits(), 5);
}

TEST(MovableProperties, RotationReplacesTheWholeTransformAndTranslationPutsItBack) {
    SWmovable n;
    n.settransform(translation(5, 0, 0));
    SWproperty2* rotation = n.SWproperties2::findbyname("Rotation");
    SWproperty2* move = n.SWproperties2::findbyname("Translation");
    ASSERT_TRUE(rotation && move);
    // A quarter turn about z: (0, 0, sin 45, cos 45).
    const float h = 0.70710678f;
    // Writing the rotation rebuilds the whole matrix, so the 5 in x is lost. Writing the
    // translation keeps the rotation. Code that sets both must therefore set the rotation first.
    rotation->setcurvalue(CTvx_Quaternion(0, 0, h, h));
    EXPECT_TRUE(matrix_near(n.gettransform(), quarter_z(), 1e-6f)) << "the translation became 0";
    move->setcurvalue(CTvx_Vector(5, 0, 0));
    EXPECT_TRUE(matrix_near(n.gettransform(), with_translation(quarter_z(), 5, 0, 0), 1e-6f));
}

// Loaded properties named like the built-in ones are refused, and the built-in views keep
// viewing the node's own matrix for its whole life (run under the address checker).
TEST(MovableProperties, LoadedNamesakesNeverReplaceTheBuiltInViews) {
    // The node is made on the heap and deleted at the end, so its destructor also runs with a
    // loaded property in the list.
    auto* n = new SWmovable();
    PropertyList list;
    list.property(16, PropertyRecord().value("Translation", StoredValue::vector(9, 9, 9)).end())
        .property(32, PropertyRecord().value("Rotation", StoredValue::quaternion(0, 0, 0, 1)).end())
        .property(64, PropertyRecord().value("Transform", StoredValue::matrix(kIdentity16)).end())
        .property(8, PropertyRecord().value("Speed", StoredValue::real(2)).end())
        .end();
    MemoryReader r(list.bytes());
    // Refusing the three namesakes is not a failure: the load reports success, and the one
    // property with a new name is still added.
    ASSERT_TRUE(n->SWproperties2::Load(&r.hunk));
    // The list is counted by hand because a lookup by name gives one result and would not reveal a
    // duplicate.
    int named_translation = 0;
    for (SWproperty2* p = n->getfirst(); p; p = p->getnext())
        if (p->getname() && std::string(p->getname()) == "Translation") ++named_translation;
    EXPECT_EQ(named_translation, 1);
    ASSERT_NE(n->SWproperties2::findbyname("Speed"), nullptr);
    SWproperty2* move = n->SWproperties2::findbyname("Translation");
    // The view is tested both ways: a write to the property shows in the matrix, and a later
    // settransform shows in the property. A property with its own storage would pass neither
    // check.
    move->setcurvalue(CTvx_Vector(1, 2, 3));
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(1, 2, 3), 0.0f));
    n->settransform(translation(4, 5, 6));
    CTvx_Vector v;
    ASSERT_TRUE(move->getcurvalue(v));
    EXPECT_EQ(v.z, 6.0f);
    n->reset();
    EXPECT_TRUE(matrix_near(n->gettransform(), CTvx_Matrix(), 0.0f)) << "reset returns to the initial identity";
    delete n;
}

TEST(MovableProperties, InitialValueSetsTheTransformAndIsWhatResetReturnsTo) {
    SWmovable n;
    // One call sets both the current transform and the value reset returns to. settransform
    // changes just the current one, so the reset below undoes it.
    n.settransforminitialvalue(translation(0, 0, 7));
    EXPECT_TRUE(matrix_near(n.gettransform(), translation(0, 0, 7), 0.0f));
    n.settransform(translation(1, 1, 1));
    n.reset();
    EXPECT_TRUE(matrix_near(n.gettransform(), translation(0, 0, 7), 0.0f));
}

struct HelperCase {
    const char* name;
    CTvx_Matrix start;
    std::function<void(SWmovable&)> apply;
    CTvx_Matrix expected;
};

// Where a rotation case has a translation, it shows what must survive. In
// RotateWorldTwiceIsAHalfTurn, multiplying the turn onto the whole matrix would swing (5, 1, 0) to
// (-1, 5, 0). The expected result turns the axes and leaves the place alone.
std::vector<HelperCase> helper_cases() {
    const CTvx_Matrix q = quarter_z();
    return {
        {"SetRotationKeepsTheTranslation", translation(5, 0, 0), [q](SWmovable& n) { n.setrotation(q); },
         with_translation(q, 5, 0, 0)},
        {"SetRotationByQuaternion", translation(0, 2, 0),
         [](SWmovable& n) { n.setrotation(CTvx_Quaternion(0, 0, 0.70710678f, 0.70710678f)); },
         with_translation(q, 0, 2, 0)},
        {"SetTranslationKeepsTheRotation", q, [](SWmovable& n) { n.settranslation(CTvx_Vector(1, 2, 3)); },
         with_translation(q, 1, 2, 3)},
        {"TranslateWorldAdds", translation(1, 2, 3), [](SWmovable& n) { n.translateworld(CTvx_Vector(1, 1, -3)); },
         translation(2, 3, 0)},
        // t + R v: (1, 0, 0) + quarter turn of (1, 0, 0); the frame's own translation is ignored.
        {"TranslateFrameTurnsTheVector", translation(1, 0, 0),
         [q](SWmovable& n) { n.translateframe(CTvx_Vector(1, 0, 0), with_translation(q, 100, 100, 100)); },
         translation(1, 1, 0)},
        // About its own position: the place stays, the turn is added on the parent's side.
        {"RotateWorldTurnsInPlace", translation(5, 0, 0), [q](SWmovable& n) { n.rotateworld(q); },
         with_translation(q, 5, 0, 0)},
        {"RotateWorldTwiceIsAHalfTurn", with_translation(q, 5, 1, 0), [q](SWmovable& n) { n.rotateworld(q); },
         with_translation(q * q, 5, 1, 0)},
    };
}

class MovableHelper : public testing::TestWithParam<HelperCase> {};

TEST_P(MovableHelper, ChangesTheLocalTransformAsTheRuleSays) {
    SWmovable n;
    n.settransform(GetParam().start);
    GetParam().apply(n);
    // The small tolerance covers the quaternion case, whose components are rounded. The same check
    // serves the exact cases.
    EXPECT_TRUE(matrix_near(n.gettransform(), GetParam().expected, 1e-6f));
}

INSTANTIATE_TEST_SUITE_P(Helpers, MovableHelper, testing::ValuesIn(helper_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovableHelper, PivotWorldMultipliesMovableAncestorsOnly) {
    SWworld world;
    auto* a = new SWmovable();
    auto* plain = new SWnode();
    auto* c = new SWmovable();
    a->add(world.getrootnode());
    // The chain is a, then the plain node, then c. The plain node has no pivot and is skipped
    // without ending the walk, so c combines (5, 0, 0) with a's (0, 10, 0).
    plain->add(a);
    c->add(plain);
    a->setpivot(translation(0, 10, 0));
    c->setpivot(translation(5, 0, 0));
    a->settransform(translation(100, 0, 0));  // transforms play no part
    EXPECT_TRUE(matrix_near(c->getpivotworld(), translation(5, 10, 0), 0.0f));
    EXPECT_TRUE(matrix_near(a->getpivotworld(), translation(0, 10, 0), 0.0f));
}

struct EngineKindCase {
    const char* name;
    std::function<CTvx_Node*()> make;  // null: no engine node
    // Selects an SWcameranode in place of an SWmovable as the node under test.
    bool camera_twin;
    bool visual;
    int32_t dummy_type;
};

// The array reference takes exactly four characters and the terminator, so an id of another length
// does not compile. The result is a plain node that has just the type id added, with no class of
// that kind behind it.
CTvx_Node* tagged_node(const char (&id)[5]) {
    auto* n = new CTvx_Node;
    n->AddID(tvx::fourcc(id));
    return n;
}

std::vector<EngineKindCase> engine_kind_cases() {
    // The meshes and the bone count as visual, and the PlainMesh case shows that the id alone is
    // enough. The dummy type is 2 unless the engine node is a particle system, 4, or the node is a
    // camera twin, 1. It stays 2 even for nodes that are visual.
    return {
        {"None", nullptr, false, false, 2},
        {"Dummy", [] { return static_cast<CTvx_Node*>(new CTvx_Dummy); }, false, false, 2},
        {"MovableMesh", [] { return static_cast<CTvx_Node*>(new CTvx_MovableMesh); }, false, true, 2},
        {"PlainMesh", [] { return tagged_node("MESH"); }, false, true, 2},
        {"Bone", [] { return static_cast<CTvx_Node*>(new CTvx_Bone); }, false, true, 2},
        {"ParticleSystem", [] { return tagged_node("PSYS"); }, false, false, 4},
        {"CameraTwin", [] { return static_cast<CTvx_Node*>(new CTvx_OriginalCamera); }, true, false, 1},
    };
}

class MovableEngineKind : public testing::TestWithParam<EngineKindCase> {};

TEST_P(MovableEngineKind, VisualAndDummyTypeFollowTheEngineNode) {
    CTvx_Object obj;
    // Calling an empty std::function throws, so the case without an engine node is tested for
    // first and passes null to setmesh.
    CTvx_Node* engine = GetParam().make ? GetParam().make() : nullptr;
    // The engine node goes into the object, which is declared before the twin and so is destroyed
    // after it.
    if (engine) obj.AddNode(engine);
    std::unique_ptr<SWmovable> n(GetParam().camera_twin ? new SWcameranode() : new SWmovable());
    n->setmesh(engine);
    EXPECT_EQ(n->hasvisual(), GetParam().visual);
    EXPECT_EQ(n->getdummytype(), GetParam().dummy_type);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovableEngineKind, testing::ValuesIn(engine_kind_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MovableHide, HidingReachesTheEngineNodeAndResetRestoresTheInitialState) {
    CTvx_Object obj;
    auto* engine = new CTvx_Dummy;
    obj.AddNode(engine);
    SWmovable n;
    n.sethidestatus(true);  // without an engine node: remembered only
    // With no engine node bound, the node still answers that it is not hidden, whatever was set.
    EXPECT_FALSE(n.gethidestatus());
    n.setmesh(engine);
    n.sethidestatus(true);
    EXPECT_TRUE(engine->GetHiddenFlag());
    EXPECT_FALSE(engine->GetCheckHitFlag()) << "a hidden node is not hit";
    EXPECT_TRUE(n.gethidestatus());
    n.resethidestatus();
    EXPECT_FALSE(engine->GetHiddenFlag());
    // Resetting from hidden to shown also turns hit checking back on, so the two flags change
    // together.
    EXPECT_TRUE(engine->GetCheckHitFlag());
    // Already in the initial state: nothing is touched, so a check-hit flag set apart stays.
    engine->SetCheckHitFlag(false);
    n.resethidestatus();
    // Had the reset applied the shown state again, it would have set this flag to true, as it did
    // above. Callers can thus switch hit checking off on a visible node and keep it off.
    EXPECT_FALSE(engine->GetCheckHitFlag());
}

// ---- reparenting ----

// A world with movable nodes bound to engine dummies: every node starts top level.
struct ReparentWorld {
    SWworld world;
    // Makes an engine dummy and its twin, both at top level, so the same matrix serves as the
    // local, global and pivot transform. The global one is set by hand because nothing in these
    // tests runs an update that would compute it.
    SWmovable* node(const char* name, const CTvx_Matrix& global) {
        auto* d = new CTvx_Dummy;
        d->SetName(name);
        world.getobj()->AddNode(d);
        auto* n = new SWmovable();
        n->setname(name);
        n->setmesh(d);
        n->settransform(global);
        n->setglobalxform(global);
        n->setpivot(global);
        n->add(world.getrootnode());
        return n;
    }
    static CTvx_Container* engine(SWmovable* n) { return n->getmesh(); }
    // Takes the parent of the object's first engine node as the top level, so at least one node
    // must have been made before this is called.
    CTvx_Container* top() { return world.getobj()->GetNode()->GetParent(); }
};

TEST(MovableReparent, KeepWorldTakesTheParentsPlacementOut) {
    ReparentWorld w;
    SWmovable* parent = w.node("parent", translation(0, 10, 0));
    SWmovable* n = w.node("n", translation(5, 0, 0));
    // The two flags are keep-world and set-initial. The parent stands at y = 10, so keeping the
    // node at (5, 0, 0) in the world makes its local place (5, -10, 0). The pivot is converted the
    // same way.
    n->addmovable(&w.world.nodecomposer(), parent, true, true);
    EXPECT_EQ(n->getparent(), parent);
    EXPECT_EQ(ReparentWorld::engine(n)->GetParent(), ReparentWorld::engine(parent));
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, -10, 0), 0.0f));
    EXPECT_TRUE(matrix_near(n->getpivot(), translation(5, -10, 0), 0.0f));
    // The world position is what it was.
    EXPECT_TRUE(matrix_near(SWmovable::computeglobalxform(n), translation(5, 0, 0), 0.0f));
    // With set-initial, a reset keeps the new placement.
    n->settransform(CTvx_Matrix());
    // The transform was overwritten with the identity just before, so the value found next can
    // only come from the stored initial value.
    n->reset();
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, -10, 0), 0.0f));
}

TEST(MovableReparent, WithoutKeepWorldTheLocalTransformStaysAndTheNodeJumps) {
    ReparentWorld w;
    SWmovable* parent = w.node("parent", translation(0, 10, 0));
    SWmovable* n = w.node("n", translation(5, 0, 0));
    n->addmovable(&w.world.nodecomposer(), parent, false, true);
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, 0, 0), 0.0f));
    EXPECT_TRUE(matrix_near(n->getpivot(), translation(5, 0, 0), 0.0f));
    // The local place (5, 0, 0) now counts from the parent at y = 10, so the node ends up at (5,
    // 10, 0).
    EXPECT_TRUE(matrix_near(SWmovable::computeglobalxform(n), translation(5, 10, 0), 0.0f));
}

TEST(MovableReparent, APlainParentTakesTheTwinButTheEngineNodeGoesToTheTop) {
    ReparentWorld w;
    SWmovable* holder = w.node("holder", translation(0, 10, 0));
    auto* plain = new SWnode();
    plain->add(holder);
    SWmovable* n = w.node("n", translation(5, 0, 0));
    SWmovable* elsewhere = w.node("elsewhere", translation(0, 0, 1));
    // First moves the engine node under another one, so the check below shows that it really goes
    // back to the top and did not simply stay there.
    n->addmovable(&w.world.nodecomposer(), elsewhere, false, false);
    // Keep-world works from the stored global transform, still (5, 0, 0), and not from the place
    // in the tree, which includes z = 1 from the parent before. Taking out the holder's y = 10
    // gives (5, -10, 0).
    n->addmovable(&w.world.nodecomposer(), plain, true, false);
    EXPECT_EQ(n->getparent(), plain);
    EXPECT_EQ(ReparentWorld::engine(n)->GetParent(), w.top());
    // The first movable above the plain parent is the holder.
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, -10, 0), 0.0f));
}

TEST(MovableReparent, TheRootMeansTopLevelAndKeepsTheGlobalTransform) {
    ReparentWorld w;
    SWmovable* parent = w.node("parent", translation(0, 10, 0));
    SWmovable* n = w.node("n", translation(5, 0, 0));
    n->addmovable(&w.world.nodecomposer(), parent, false, false);
    // The move before did not keep the world position, so the node now stands at (5, 10, 0). The
    // stored global transform has to be brought up to date by hand, because the next move reads
    // it.
    n->setglobalxform(translation(5, 10, 0));
    n->addmovable(&w.world.nodecomposer(), w.world.getrootnode(), true, false);
    EXPECT_EQ(n->getparent(), w.world.getrootnode());
    EXPECT_EQ(ReparentWorld::engine(n)->GetParent(), w.top());
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, 10, 0), 0.0f));
    // The root holds the parent and the returned node. A third entry would mean the node had been
    // linked twice.
    EXPECT_EQ(w.world.getrootnode()->getnumchildren(), 2);
}

TEST(MovableReparent, UnderItsOwnSubtreeNothingMoves) {
    ReparentWorld w;
    SWmovable* a = w.node("a", translation(1, 0, 0));
    SWmovable* b = w.node("b", translation(2, 0, 0));
    b->addmovable(&w.world.nodecomposer(), a, false, false);
    // b is already below a, so this would close a loop, and so would the next call with a under
    // itself. Both must be refused before anything changes: the two trees and the transform are
    // checked afterwards.
    a->addmovable(&w.world.nodecomposer(), b, true, true);
    a->addmovable(&w.world.nodecomposer(), a, true, true);
    EXPECT_EQ(a->getparent(), w.world.getrootnode());
    EXPECT_EQ(b->getparent(), a);
    EXPECT_EQ(ReparentWorld::engine(a)->GetParent(), w.top());
    EXPECT_TRUE(matrix_near(a->gettransform(), translation(1, 0, 0), 0.0f));
}

TEST(MovableInsert, AfterASiblingUnderAMovableParent) {
    ReparentWorld w;
    SWmovable* parent = w.node("parent", translation(0, 10, 0));
    SWmovable* first = w.node("first", translation(0, 10, 1));
    SWmovable* last = w.node("last", translation(0, 10, 2));
    // Both siblings are placed by keep-world moves first, so the parent's children are first and
    // last, in that order, before the insertion.
    first->addmovable(&w.world.nodecomposer(), parent, true, false);
    last->addmovable(&w.world.nodecomposer(), parent, true, false);
    SWmovable* n = w.node("n", translation(5, 0, 0));
    // insert takes no keep-world flag and behaves as if it were set: the local place becomes (5,
    // -10, 0).
    n->insert(&w.world.nodecomposer(), parent, first);
    EXPECT_EQ(parent->getchild(1), n);
    EXPECT_EQ(parent->getchild(2), last);
    EXPECT_EQ(parent->getnumchildren(), 3);
    // The engine nodes must be linked in the same order as the twins: first, n, last.
    EXPECT_EQ(ReparentWorld::engine(first)->GetNext(), ReparentWorld::engine(n));
    EXPECT_EQ(ReparentWorld::engine(n)->GetNext(), ReparentWorld::engine(last));
    EXPECT_EQ(ReparentWorld::engine(n)->GetParent(), ReparentWorld::engine(parent));
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, -10, 0), 0.0f));
    // No sibling: the last child of both parents.
    SWmovable* m = w.node("m", translation(0, 0, 0));
    m->insert(&w.world.nodecomposer(), parent, nullptr);
    EXPECT_EQ(parent->getchild(3), m);
    EXPECT_EQ(ReparentWorld::engine(last)->GetNext(), ReparentWorld::engine(m));
}

TEST(MovableInsert, AtTheTopTheTwinGoesLastAndTheEngineNodeAfterTheSibling) {
    ReparentWorld w;
    SWmovable* a = w.node("a", translation(0, 0, 1));
    SWmovable* b = w.node("b", translation(0, 0, 2));
    SWmovable* parent = w.node("parent", translation(0, 10, 0));
    SWmovable* n = w.node("n", translation(0, 10, 5));
    n->addmovable(&w.world.nodecomposer(), parent, true, false);
    // The stored global transform is what insert keeps at the top level, so it is set to the
    // node's world place first.
    n->setglobalxform(translation(0, 10, 5));
    // A null parent means the top level. The two trees then differ in order: the twin becomes the
    // root's child 3, behind a, b and parent, while the engine node goes between those of a and b.
    n->insert(&w.world.nodecomposer(), nullptr, a);
    EXPECT_EQ(n->getparent(), w.world.getrootnode());
    EXPECT_EQ(w.world.getrootnode()->getchild(3), n);
    EXPECT_EQ(ReparentWorld::engine(a)->GetNext(), ReparentWorld::engine(n));
    EXPECT_EQ(ReparentWorld::engine(n)->GetNext(), ReparentWorld::engine(b));
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(0, 10, 5), 0.0f));
}

TEST(MovableInsert, APlainParentLeavesBothTreesAlone) {
    ReparentWorld w;
    SWmovable* n = w.node("n", translation(5, 0, 0));
    auto* plain = new SWnode();
    plain->add(w.world.getrootnode());
    // Remembers where the engine node hung, since insert must refuse the whole move. addmovable,
    // in contrast, accepts a plain parent for the twin.
    CTvx_Container* engine_parent = ReparentWorld::engine(n)->GetParent();
    n->insert(&w.world.nodecomposer(), plain, nullptr);
    EXPECT_EQ(n->getparent(), w.world.getrootnode());
    EXPECT_EQ(ReparentWorld::engine(n)->GetParent(), engine_parent);
    EXPECT_TRUE(matrix_near(n->gettransform(), translation(5, 0, 0), 0.0f));
}

// ---- copies ----

TEST(MovableCopy, CopiesTheMotionsAndNothingElse) {
    SWmovable source;
    source.setname("src");
    source.setid(12);
    source.settransform(translation(1, 2, 3));
    auto* wave = new SWmotion();
    wave->setname("Wave");
    // The cast selects the overload that takes a frame. A plain int would fit that one and the
    // milliseconds one equally well and would not compile.
    wave->addkey(uint32_t(4), nullptr, false);
    source.addmotion(wave);
    auto* nod = new SWmotion();
    nod->setname("Nod");
    source.addmotion(nod);
    SWmovable copy(&source);
    EXPECT_EQ(copy.gettype(), 1);
    // The name, id and transform stay at their fresh values. The camera copy below does take the
    // name and transform, so callers cannot rely on one rule for all node kinds.
    EXPECT_EQ(copy.getname(), nullptr);
    EXPECT_EQ(copy.getid(), 0);
    EXPECT_TRUE(matrix_near(copy.gettransform(), CTvx_Matrix(), 0.0f));
    ASSERT_NE(copy.getmotion("Wave"), nullptr);
    EXPECT_NE(copy.getmotion("Wave"), wave) << "its own copy";
    EXPECT_EQ(copy.getmotion("Wave")->getnumkeys(), 1);
    // The copied motions keep the source's order, Wave before Nod.
    EXPECT_EQ(copy.getfirstmotion()->GetNext(), copy.getmotion("Nod"));
}

TEST(CameraCopy, TakesTheViewingValuesTransformsAndACopyOfTheEngineCamera) {
    SWworld world;
    auto* engine = new CTvx_OriginalCamera;
    world.getobj()->AddNode(engine);
    auto* source = new SWcameranode();
    source->add(world.getrootnode());
    source->setmesh(engine);
    source->setname("eye");
    source->setyon(80.0f);
    source->setaspect(1.5f);
    source->setfov(1.0f);
    source->setstereo(true);
    source->setstereotype(3);
    // The initial value comes first because setting it also changes the current transform. In the
    // other order the 9 would be overwritten by the 4.
    source->settransforminitialvalue(translation(0, 0, 4));
    source->settransform(translation(0, 0, 9));
    source->addmotion(new SWmotion());

    auto* copy = new SWcameranode(source);
    EXPECT_EQ(copy->gettype(), 65);
    EXPECT_STREQ(copy->getname(), "eye");
    EXPECT_EQ(copy->getyon(), 80.0f);
    EXPECT_EQ(copy->getaspect(), 1.5f);
    EXPECT_EQ(copy->getfov(), 1.0f);
    EXPECT_TRUE(copy->getstereo());
    // The stereo setting is copied, but whether it has been applied is separate state, and that
    // starts false in the copy.
    EXPECT_FALSE(copy->getstereoapplied());
    EXPECT_EQ(copy->getstereotype(), 3);
    EXPECT_TRUE(matrix_near(copy->gettransform(), translation(0, 0, 9), 0.0f));
    EXPECT_TRUE(matrix_near(copy->getglobalxform(), translation(0, 0, 9), 0.0f)) << "not yet in a tree";
    // Shows that the initial value was copied along with the current one: the copy starts at 9 and
    // goes back to 4.
    copy->reset();
    EXPECT_TRUE(matrix_near(copy->gettransform(), translation(0, 0, 4), 0.0f));
    auto* engine_copy = dynamic_cast<CTvx_OriginalCamera*>(copy->getmesh());
    ASSERT_NE(engine_copy, nullptr);
    EXPECT_NE(engine_copy, engine);
    EXPECT_EQ(engine_copy->getfov(), 1.0f);
    // The copied engine camera points to the new node, not to the source it was copied from.
    EXPECT_EQ(engine_copy->GetTwin(), copy);
    // Reparenting links the engine copy into the world, which owns it from then on.
    copy->addmovable(&world.nodecomposer(), nullptr, false, false);
    // The null parent in the call above is taken as the root.
    EXPECT_EQ(copy->getparent(), world.getrootnode());
    EXPECT_NE(engine_copy->GetParent(), nullptr);
}

}  // namespace
