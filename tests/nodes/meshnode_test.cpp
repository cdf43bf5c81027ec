// Mesh nodes: vertex capture and the mesh info, restore into the mesh's current array, the
// bound-box wire frame, the catalogue properties, the copy and the owned vertex animation.
#include "fileformat/math/BoundBox.h"
#include "interact/values/Property.h"
#include "interact/values/Value.h"
#include "scene/nodes/Lines.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "scene/WorldBudget.h"
#include "support/render/EngineTablesFixture.h"
#include "support/anim/MotionScene.h"
#include "nodes/MeshNode.h"
#include "world/core/World.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using tvxtest::translation;

// The vertices come in by value, so data() yields a writable pointer. The vector dies on return
// while the tests go on reading the mesh, so the helper relies on SetVertices taking a copy. The
// mesh is in no scene tree, and the caller owns it.
std::unique_ptr<CTvx_MovableMesh> engine_mesh(std::vector<CTvx_Vector> verts) {
    auto m = std::make_unique<CTvx_MovableMesh>();
    m->SetVertices(verts.data(), int32_t(verts.size()));
    return m;
}

// The comparison is exact, which suits values that are stored and copied. Computed values need a
// tolerance instead. A failure is reported at these lines and not at the caller, so the loops
// below add a SCOPED_TRACE.
void expect_vector(const CTvx_Vector& v, float x, float y, float z) {
    EXPECT_EQ(v.x, x);
    EXPECT_EQ(v.y, y);
    EXPECT_EQ(v.z, z);
}

class MeshNode : public tvxtest::EngineTablesTest {};

// ---- mesh info ----

struct InfoCase {
    const char* label;
    std::vector<CTvx_Vector> verts;
    // Filled by position: the three minima, the three maxima, the centre, then the size. A new
    // case has to keep that order.
    SWmeshinfo want;
};

class MeshInfo : public tvxtest::EngineTablesTest, public ::testing::WithParamInterface<InfoCase> {};

// The limits and the size are compared exactly because they come straight from vertex values that
// floats hold exactly. The centre is a sum divided by the count, so it gets the few units of
// rounding that EXPECT_FLOAT_EQ allows.
TEST_P(MeshInfo, ComputedWhenTheVerticesAreCaptured) {
    const InfoCase& c = GetParam();
    auto mesh = engine_mesh(c.verts);
    SWmeshnode node;
    node.setmesh(mesh.get());
    const SWmeshinfo& m = node.getmeshinfo();
    EXPECT_EQ(m.minx, c.want.minx);
    EXPECT_EQ(m.miny, c.want.miny);
    EXPECT_EQ(m.minz, c.want.minz);
    EXPECT_EQ(m.maxx, c.want.maxx);
    EXPECT_EQ(m.maxy, c.want.maxy);
    EXPECT_EQ(m.maxz, c.want.maxz);
    EXPECT_FLOAT_EQ(m.cx, c.want.cx);
    EXPECT_FLOAT_EQ(m.cy, c.want.cy);
    EXPECT_FLOAT_EQ(m.cz, c.want.cz);
    EXPECT_EQ(m.size, c.want.size);
}

// The size is the largest extent of the three axes: NegativeLimits has extents 2, 10 and 4 and
// gives 10. The centre is the mean of the vertices, not the middle of the box: the triangle gives
// (2/3, 4/3, 0), where the middle would be (1, 2, 0). One vertex is its own centre, with size 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshInfo,
    ::testing::Values(
        // Extent 2 in x, then 4 in y replaces it; z adds nothing.
        InfoCase{"Triangle", {{0, 0, 0}, {2, 0, 0}, {0, 4, 0}}, {0, 0, 0, 2, 4, 0, 2.0f / 3, 4.0f / 3, 0, 4}},
        InfoCase{"OneVertex", {{1, -2, 3}}, {1, -2, 3, 1, -2, 3, 1, -2, 3, 0}},
        InfoCase{"NegativeLimits", {{-1, -5, 2}, {1, 5, -2}}, {-1, -5, -2, 1, 5, 2, 0, 0, 0, 10}},
        // In single precision 1e8 + 1 is 1e8 and the sum would be 0; the double sum is 1.
        InfoCase{"CentreSummedInDouble", {{1e8f, 0, 0}, {1, 0, 0}, {-1e8f, 0, 0}}, {-1e8f, 0, 0, 1e8f, 0, 0, 1.0f / 3, 0, 0, 2e8f}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- capture, access and restore ----

TEST_F(MeshNode, CapturesTheEngineVerticesOnBinding) {
    // The three distinct vertices let the test tell the node's two views apart: the actual
    // vertices are the mesh's own array, reached by the same pointer, while the original ones are
    // a separate copy made by setmesh.
    auto mesh = engine_mesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    SWmeshnode node;
    EXPECT_EQ(node.gettype(), 33);
    EXPECT_EQ(node.GetNumVerts(), 0);
    node.setmesh(mesh.get());
    // This is an assertion because the lines below read index 2. With fewer vertices the direct
    // write into the mesh's array would run past its end.
    ASSERT_EQ(node.GetNumVerts(), 3);
    EXPECT_EQ(node.getmesh(), mesh.get());
    EXPECT_EQ(node.GetActualVerts(), mesh->GetVerts());
    ASSERT_NE(node.GetOriginalVerts(), mesh->GetVerts());
    expect_vector(node.GetOriginalVert(2), 0, 4, 0);
    // The loaded copy stays as it was when the mesh moves.
    mesh->GetVerts()[2] = CTvx_Vector(9, 9, 9);
    expect_vector(node.GetOriginalVert(2), 0, 4, 0);
    expect_vector(node.GetActualVert(2), 9, 9, 9);
}

TEST_F(MeshNode, VertexAccessOutsideTheCountReadsZeroAndWritesNothing) {
    auto mesh = engine_mesh({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    SWmeshnode node;
    node.setmesh(mesh.get());
    // The valid indices are 0 to 2, so -1 and 3 are the nearest misses on each side. INT32_MIN is
    // the value that cannot be negated and so catches careless range arithmetic.
    for (int32_t i : {-1, 3, 1000, INT32_MIN}) {
        SCOPED_TRACE(i);
        expect_vector(node.GetOriginalVert(i), 0, 0, 0);
        expect_vector(node.GetActualVert(i), 0, 0, 0);
        node.SetOriginalVert(i, CTvx_Vector(7, 7, 7));
        node.SetActualVert(i, CTvx_Vector(7, 7, 7));
    }
    // Vertex i was created as (i+1, i+1, i+1). Finding those values in both arrays shows that none
    // of the rejected writes of 7 landed on a neighbour.
    for (int32_t i = 0; i < 3; ++i) {
        const float f = float(i + 1);
        expect_vector(node.GetOriginalVert(i), f, f, f);
        expect_vector(mesh->GetVerts()[i], f, f, f);
    }
    // Inside the range each setter reaches its own array: the actual one writes through to the
    // mesh, the original one changes the node's copy.
    node.SetActualVert(1, CTvx_Vector(5, 6, 7));
    expect_vector(mesh->GetVerts()[1], 5, 6, 7);
    node.SetOriginalVert(0, CTvx_Vector(-1, -2, -3));
    expect_vector(node.GetOriginalVert(0), -1, -2, -3);
}

TEST_F(MeshNode, TheLoadedVerticesAreChargedToTheMeshsWorldAndNotMadePastItsBudget) {
    using Pool = tvx::scene::WorldBudget::Pool;
    struct Case {
        const char* name;
        uint64_t limit;
        int32_t captured;
    };
    // Three vertices of 12 bytes each: 36 bytes.
    const Case cases[] = {{"room for the copy", 36, 3}, {"one byte short", 35, 0}};
    // The limit is tried at the exact need and one byte below it. At 36 the copy is made; at 35 it
    // is refused as a whole, leaving a count of 0 and a null array rather than two vertices.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first argument is the memory limit, the pool that is read back below. The budget is
        // shared, so it can still be queried after the node is gone.
        auto budget = std::make_shared<tvx::scene::WorldBudget>(c.limit, 0, 0);
        CTvx_Object root;
        root.SetBudget(budget);
        auto* mesh = new CTvx_MovableMesh;
        const CTvx_Vector verts[] = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
        // The mesh gets its vertices before it joins the budgeted root. The use read below is
        // therefore 36 bytes for the node's copy alone, not 72.
        mesh->SetVertices(verts, 3);
        root.AddNode(mesh);
        {
            // The inner scope ends the node's life before the last check of the budget, so that
            // check sees what the destructor gave back.
            SWmeshnode node;
            node.setmesh(mesh);
            EXPECT_EQ(node.GetNumVerts(), c.captured);
            EXPECT_EQ(node.GetOriginalVerts() != nullptr, c.captured != 0);
            EXPECT_EQ(budget->Used(Pool::kMemory), uint64_t(c.captured) * 12);
            // Captured again: the old copy's share goes first.
            node.CreateOriginalVerts(3);
            // With a limit of 36, charging a second copy while the first still counted would need
            // 72 and be refused. An unchanged figure shows the release comes before the new
            // charge.
            EXPECT_EQ(budget->Used(Pool::kMemory), uint64_t(c.captured) * 12);
        }
        // Holds for both cases: the captured copy returns its 36 bytes, and the refused one must
        // not give back bytes it never took.
        EXPECT_EQ(budget->Used(Pool::kMemory), 0u);
    }
}

TEST_F(MeshNode, CaptureCountIsCappedAtWhatTheMeshHas) {
    auto mesh = engine_mesh({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    SWmeshnode node;
    node.setmesh(mesh.get());
    // A request above the mesh's count is cut down to it, so 100 captures 3. A smaller request is
    // honoured as it is.
    node.CreateOriginalVerts(100);
    EXPECT_EQ(node.GetNumVerts(), 3);
    node.CreateOriginalVerts(2);
    EXPECT_EQ(node.GetNumVerts(), 2);
    // The mesh info follows the capture: with two vertices taken the largest x is 2, although the
    // mesh still has a vertex at 3.
    EXPECT_EQ(node.getmeshinfo().maxx, 2.0f);
    // Zero and negative counts both drop the existing copy and leave the array null.
    for (int32_t n : {0, -5}) {
        node.CreateOriginalVerts(n);
        EXPECT_EQ(node.GetNumVerts(), 0);
        EXPECT_EQ(node.GetOriginalVerts(), nullptr);
    }
    // With no mesh bound, capture and restore do nothing and there is no box. The bound-box status
    // is still remembered, although there is nothing to draw.
    SWmeshnode unbound;
    unbound.CreateOriginalVerts(3);
    EXPECT_EQ(unbound.GetNumVerts(), 0);
    unbound.ResetVertices();
    EXPECT_EQ(unbound.GetBBox(), nullptr);
    unbound.setboundboxstatus(true);
    EXPECT_TRUE(unbound.getboundboxstatus());
}

TEST_F(MeshNode, ResetRestoresTheVerticesAndWidensTheBox) {
    auto mesh = engine_mesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    SWmeshnode node;
    node.setmesh(mesh.get());
    // All the engine vertices are collapsed into one point, so any vertex the restore missed would
    // still read 0.5.
    for (int32_t i = 0; i < 3; ++i) node.SetActualVert(i, CTvx_Vector(0.5f, 0.5f, 0.5f));
    CTvx_BoundBox* box = mesh->GetBoundBox();
    ASSERT_NE(box, nullptr);
    *box = CTvx_BoundBox(0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f);
    // The count is taken after the vertices and the box are changed by hand, so a difference later
    // can only come from ResetVertices.
    const int32_t touched = mesh->GetTouchCount();
    node.ResetVertices();
    expect_vector(mesh->GetVerts()[0], 0, 0, 0);
    expect_vector(mesh->GetVerts()[1], 2, 0, 0);
    expect_vector(mesh->GetVerts()[2], 0, 4, 0);
    ASSERT_EQ(node.GetBBox(), box);
    EXPECT_EQ(box->minx, 0.0f);
    EXPECT_EQ(box->maxx, 2.0f);
    EXPECT_EQ(box->miny, 0.0f);
    EXPECT_EQ(box->maxy, 4.0f);
    EXPECT_EQ(box->minz, 0.0f);
    // The box is widened, not computed afresh. The restored vertices all have z = 0, so the
    // minimum drops from 0.5 to 0 while the maximum keeps the old 0.5. A fresh box would have
    // ended at 0.
    EXPECT_EQ(box->maxz, 0.5f);
    // Corner 0 is the maximum on every axis.
    expect_vector(box->verts[0], 2.0f, 4.0f, 0.5f);
    EXPECT_NE(mesh->GetTouchCount(), touched);  // the normals were rebuilt
}

TEST_F(MeshNode, AnEmptyBoxIsNeitherGivenNorWidened) {
    auto mesh = engine_mesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    SWmeshnode node;
    node.setmesh(mesh.get());
    CTvx_BoundBox* box = mesh->GetBoundBox();
    ASSERT_NE(box, nullptr);
    // Reset empties the box without removing it. The mesh still has a box object, but the node
    // answers null for it.
    box->Reset();
    EXPECT_EQ(node.GetBBox(), nullptr);
    node.ResetVertices();
    EXPECT_TRUE(box->IsEmpty());
    // The restore did run with real vertices, yet the limit is still the empty marker: widening
    // skips an empty box instead of growing it from nothing.
    EXPECT_EQ(box->minx, CTvx_BoundBox::kEmptyMin);
}

// The engine mesh is given a shorter array after the capture: the restore writes only into the
// array the mesh has now, and no further than it reaches.
TEST_F(MeshNode, RestoreAfterTheArrayWasReplacedWritesOnlyWhatExists) {
    auto mesh = engine_mesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    SWmeshnode node;
    node.setmesh(mesh.get());
    // GetActualVerts later returns this very pointer, so SetVerts adopts the array instead of
    // copying it. That is why the test does not delete it.
    auto* shorter = new CTvx_Vector[2]{{8, 8, 8}, {9, 9, 9}};
    ASSERT_TRUE(mesh->SetVerts(shorter, 2));
    // Three vertices were captured but the mesh now has two, so two are written. The node has to
    // ask the mesh for its array at this moment, because a pointer kept from the capture would be
    // stale.
    node.ResetVertices();
    EXPECT_EQ(node.GetActualVerts(), shorter);
    expect_vector(shorter[0], 0, 0, 0);
    expect_vector(shorter[1], 2, 0, 0);
    // Still three loaded vertices; the third has no engine vertex to go to.
    EXPECT_EQ(node.GetNumVerts(), 3);
    expect_vector(node.GetOriginalVert(2), 0, 4, 0);
}

// ---- bound box ----

// Twelve white segments of width 1 along the box edges, transformed by the global transform.
TEST_F(MeshNode, BoundBoxLinesFollowTheBoxWhereItWasFirstComputed) {
    CTvx_Object root;
    auto* mesh = new CTvx_MovableMesh;
    // The box extents are 2, 4 and 1. Being all different, they let the loop below tell a
    // segment's axis from its length alone.
    const CTvx_Vector v[3] = {{0, 0, 0}, {2, 0, 0}, {0, 4, 1}};
    mesh->SetVertices(v, 3);
    // The box has to exist before the status is switched on. A mesh without one gets no lines, as
    // the next test shows.
    mesh->CreateBoundBox();
    root.AddNode(mesh);
    SWmeshnode node;
    node.setmesh(mesh);
    // Moves the box from x 0..2 to x 10..12 and leaves y and z alone, which is where the allowed
    // corner values below come from.
    node.setglobalxform(translation(10, 0, 0));
    node.setboundboxstatus(true);
    EXPECT_TRUE(node.getboundboxstatus());
    auto* lines = dynamic_cast<CTvx_Lines*>(mesh->GetChild());
    ASSERT_NE(lines, nullptr);
    // The lines are the mesh's single child. Checked again after the second switch-on, this shows
    // that no second set is added.
    EXPECT_EQ(lines->GetNext(), nullptr);
    int along[3] = {0, 0, 0};
    int count = 0;
    for (const CTvx_Line* l = lines->GetLines(); l; l = l->next, ++count) {
        EXPECT_EQ(l->colour, 0xFFFFFFFFu);
        EXPECT_EQ(l->width, 1.0f);
        EXPECT_FALSE(l->nodepth);
        for (const CTvx_Vector& p : {l->start, l->end}) {
            EXPECT_TRUE(p.x == 10.0f || p.x == 12.0f);
            EXPECT_TRUE(p.y == 0.0f || p.y == 4.0f);
            EXPECT_TRUE(p.z == 0.0f || p.z == 1.0f);
        }
        // Absolute lengths are used because the test does not care which end of an edge is the
        // start.
        const float dx = std::fabs(l->end.x - l->start.x), dy = std::fabs(l->end.y - l->start.y),
                    dz = std::fabs(l->end.z - l->start.z);
        // Each segment is one whole edge along one axis.
        if (dx == 2.0f && dy == 0.0f && dz == 0.0f) ++along[0];
        if (dx == 0.0f && dy == 4.0f && dz == 0.0f) ++along[1];
        if (dx == 0.0f && dy == 0.0f && dz == 1.0f) ++along[2];
    }
    // A box has four edges along each of its three axes. The total of 12 rules out extra segments
    // that match none of the three patterns.
    EXPECT_EQ(count, 12);
    EXPECT_EQ(along[0], 4);
    EXPECT_EQ(along[1], 4);
    EXPECT_EQ(along[2], 4);
    EXPECT_FALSE(lines->GetHiddenFlag());

    // The transform changes before the lines are hidden and shown again. Both switches only flip
    // the hidden flag of the existing lines, so the corners stay at x 10 and 12 and do not move to
    // 50 and 52.
    node.setglobalxform(translation(50, 0, 0));
    node.setboundboxstatus(false);
    EXPECT_FALSE(node.getboundboxstatus());
    EXPECT_TRUE(lines->GetHiddenFlag());
    node.setboundboxstatus(true);
    EXPECT_FALSE(lines->GetHiddenFlag());
    EXPECT_EQ(mesh->GetChild(), lines);
    EXPECT_EQ(lines->GetNext(), nullptr);
    for (const CTvx_Line* l = lines->GetLines(); l; l = l->next) {
        EXPECT_TRUE(l->start.x == 10.0f || l->start.x == 12.0f);
        EXPECT_TRUE(l->end.x == 10.0f || l->end.x == 12.0f);
    }
}

TEST_F(MeshNode, NoBoundBoxLinesForAMeshWithoutABox) {
    CTvx_Object root;
    auto* mesh = new CTvx_MovableMesh;
    // This mesh was given neither vertices nor a box. The status must still read back true, so it
    // is kept by the node and not derived from the lines.
    root.AddNode(mesh);
    SWmeshnode node;
    node.setmesh(mesh);
    node.setboundboxstatus(true);
    EXPECT_TRUE(node.getboundboxstatus());
    EXPECT_EQ(mesh->GetChild(), nullptr);
}

// ---- catalogue, feedback, compression ----

TEST_F(MeshNode, CatalogueFieldsStartEmptyAndAreWritable) {
    SWmeshnode node;
    for (const char* name : {"ISBN", "EAN"}) {
        SCOPED_TRACE(name);
        SWproperty2* p = node.SWproperties2::findbyname(name);
        // The qualified call picks the property list's own findbyname. The pointer belongs to the
        // node and is used here only while the node lives.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getflags(), 15);
        EXPECT_EQ(p->gettype(), tvx::interact::kKindString);
        tvx::Text t;
        ASSERT_TRUE(p->getcurvalue(t));
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t.get(), "");
        EXPECT_TRUE(p->setcurvalue("978-3"));
        ASSERT_TRUE(p->getcurvalue(t));
        EXPECT_STREQ(t.get(), "978-3");
    }
    SWproperty2* price = node.SWproperties2::findbyname("Greenwich price");
    ASSERT_NE(price, nullptr);
    EXPECT_EQ(price->getflags(), 15);
    // Starts at a value the property does not hold, so a getter that succeeds without writing its
    // result would be noticed.
    float f = -1.0f;
    ASSERT_TRUE(price->getcurvalue(f));
    EXPECT_EQ(f, 0.0f);
    price->setcurvalue(12.5f);
    ASSERT_TRUE(price->getcurvalue(f));
    EXPECT_EQ(f, 12.5f);
    EXPECT_TRUE(node.getinteractivityfeedbackstatus());
}

TEST_F(MeshNode, CompressionIsTheBoundMovableMeshs) {
    auto mesh = engine_mesh({{0, 0, 0}});
    SWmeshnode node;
    EXPECT_EQ(node.getcompression(), 0);
    // The 9 is dropped, not kept for later: after binding, the node reports the mesh's own 3. Both
    // accessors work directly on the mesh.
    node.setcompression(9);  // nothing to write to
    node.setmesh(mesh.get());
    EXPECT_EQ(node.getcompression(), 3);
    node.setcompression(5);
    EXPECT_EQ(mesh->getcompression(), 5);
    EXPECT_EQ(node.getcompression(), 5);
}

// ---- vertex animation ----

struct CountedAnim : SWvertexanim {
    explicit CountedAnim(int* deaths) : deaths_(deaths) {}
    // The base destructor is virtual, since this one overrides it, so deleting through an
    // SWvertexanim pointer is counted too. The counter must outlive the animation.
    ~CountedAnim() override { ++*deaths_; }
    int* deaths_;
};

TEST_F(MeshNode, OwnsItsVertexAnimation) {
    int deaths = 0;
    {
        SWmeshnode node;
        EXPECT_EQ(node.getvertexanim(), nullptr);
        auto* first = new CountedAnim(&deaths);
        node.setvertexanim(first);
        node.setvertexanim(first);  // the same store again is kept, not freed
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(node.getvertexanim(), first);
        // Replacing the animation deletes the old one at once. The new one goes when the node
        // does, which brings the count to 2 after the scope.
        node.setvertexanim(new CountedAnim(&deaths));
        EXPECT_EQ(deaths, 1);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(VertexAnim, StartsEmptyAndKeepsItsFrames) {
    SWvertexanim a;
    EXPECT_EQ(a.gettargetname(), nullptr);
    EXPECT_EQ(a.gettarget(), nullptr);
    EXPECT_EQ(a.getnumvertices(), 0);
    EXPECT_EQ(a.getkeyframes(), 0);
    EXPECT_EQ(a.getcodec(), nullptr);
    EXPECT_TRUE(a.getmotionstatus());
    EXPECT_FALSE(a.getstopped());
    a.settargetname("head");
    EXPECT_STREQ(a.gettargetname(), "head");
    // Null clears the target name here. This differs from SWmotion::setname, where null leaves the
    // old name in place.
    a.settargetname(nullptr);
    EXPECT_EQ(a.gettargetname(), nullptr);
    a.setmotionstatus(false);
    EXPECT_TRUE(a.getstopped());
    a.setmotionstatus(true);
    EXPECT_FALSE(a.getstopped());
    // Frames may be missing; the table frees whatever it holds.
    a.getvlist()->emplace_back(new CTvx_Vector[2]{{1, 2, 3}, {4, 5, 6}});
    // A null entry is a valid frame slot, so code walking the table has to test each frame before
    // indexing into it.
    a.getvlist()->emplace_back(nullptr);
    EXPECT_EQ((*a.getvlist())[0][1].y, 5.0f);
}

// ---- copy ----

TEST_F(MeshNode, CopyTakesTheLoadedShapeAndResetsTheCatalogue) {
    auto mesh = engine_mesh({{0, 0, 0}, {2, 0, 0}, {0, 4, 0}});
    SWworld world;
    auto* source = new SWmeshnode;
    // Once added to the root the source belongs to the world's tree, so it is not deleted here.
    // The copy is never added and lives on the stack.
    source->add(world.getrootnode());
    source->setname("cup");
    source->setid(7);
    source->setmesh(mesh.get());
    SWproperty2* transform = source->SWproperties2::findbyname("Transform");
    ASSERT_NE(transform, nullptr);
    transform->setinitialvalue(translation(1, 2, 3));
    // The current transform is set away from the initial one, (1, 2, 3). The copy must start at
    // the initial values, so a 40 in its matrix would show that the animated place was taken.
    source->settransform(translation(40, 0, 0));
    source->setinteractivityfeedbackstatus(false);
    source->SWproperties2::findbyname("ISBN")->setcurvalue("x");
    source->setboundboxstatus(true);
    auto* motion = new SWmotion;
    motion->setname("spin");
    source->addmotion(motion);
    source->SetActualVert(1, CTvx_Vector(5, 5, 5));  // animated now

    SWmeshnode copy(source);
    auto* copied = dynamic_cast<CTvx_MovableMesh*>(copy.getmesh());
    ASSERT_NE(copied, nullptr);
    // The copy's mesh is in no scene, so nothing else frees it and the test takes ownership.
    std::unique_ptr<CTvx_MovableMesh> owned(copied);
    EXPECT_NE(copied, mesh.get());
    EXPECT_EQ(copy.gettype(), 33);
    EXPECT_EQ(copy.getid(), 7);
    EXPECT_STREQ(copy.getname(), "cup");
    ASSERT_EQ(copy.GetNumVerts(), 3);
    // The copy's mesh is built from the loaded vertices. The source's vertex 1 is at (5, 5, 5) by
    // now, but both arrays of the copy hold (2, 0, 0).
    expect_vector(copied->GetVerts()[1], 2, 0, 0);
    expect_vector(copy.GetOriginalVert(1), 2, 0, 0);
    EXPECT_FALSE(copy.getinteractivityfeedbackstatus());
    EXPECT_FALSE(copy.getboundboxstatus());
    tvx::Text isbn;
    copy.SWproperties2::findbyname("ISBN")->getcurvalue(isbn);
    EXPECT_STREQ(isbn.get(), "");
    EXPECT_EQ(copy.gettransform()(0, 3), 1.0f);
    EXPECT_EQ(copy.gettransform()(2, 3), 3.0f);
    // The copy has no parent, so its global transform equals its local one. The pivot takes the
    // same initial placement.
    EXPECT_EQ(copy.getglobalxform()(1, 3), 2.0f);
    EXPECT_EQ(copy.getpivot()(1, 3), 2.0f);
    ASSERT_NE(copy.getmotion("spin"), nullptr);
    EXPECT_NE(copy.getmotion("spin"), motion);
    EXPECT_EQ(copy.getparent(), nullptr);
}

}  // namespace
