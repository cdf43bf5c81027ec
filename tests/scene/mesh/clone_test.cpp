// Mesh cloning: clones and originals loaded in either order, clones of clones, originals that
// never load, entries of deleted meshes, the geometry a clone receives, the equality test and the
// manager's flags.
#include "fileformat/io/Bytes.h"
#include "mediadecode/Codec.h"
#include "scene/mesh/CloneManager.h"
#include "scene/materials/Material.h"
#include "scene/mesh/MovableMesh.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/TwinFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tvxtest;

// Builds small meshes, mostly from record bytes, and checks how clones come to share the shape of
// their originals. In the CloneWorld tests loading a mesh only registers it with the manager; a
// clone gets its geometry later, when FixFlush or FixClonesOf finds a usable original. Those tests
// therefore load first, flush next, and then read triangle counts and the list of waiting clones.
// The CloneGeometry tests use no manager: they fill meshes by hand and call CloneMesh and
// IsEqualTo directly.
MrawFields quad(bool with_uv = false) {
    MrawFields m;
    // One polygon with four corners is split into two triangles on loading, which is the count the
    // tests look for in a fixed clone.
    m.corner_counts = {4};
    m.vertex_ids = {0, 1, 2, 3};
    m.verts = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
    if (with_uv) {
        m.has_uv = 1;
        m.uv_ids = {3, 2, 1, 0};
        m.uvs = {Vec2{0, 0}, Vec2{0.5f, 0}, Vec2{0.5f, 0.5f}, Vec2{0, 0.5f}};
    }
    return m;
}

// The record carries an MRAW hunk alone, without a NODE or MMAT hunk, so it supplies geometry but
// no name and no material ids.
Bytes body(const MrawFields& m) {
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(m))};
    return mesh3_record(0, hunks);
}

// The manager pointer is borrowed from the host and the fixture never deletes it. It is null until
// SetUp has run.
struct CloneWorld : testing::Test {
    TwinWorld w;
    CTvx_CloneManager* manager = nullptr;
    void SetUp() override {
        // Codecs and manager are installed before a test loads its first mesh, because decoding
        // and registration both happen during the load.
        w.host.use_mesh_codecs();
        manager = w.host.use_clone_manager();
    }
    // A failed load is reported with EXPECT because gtest's ASSERT macros need a function that
    // returns void. The mesh is returned even then.
    CTvx_MovableMesh* original(int32_t id, const MrawFields& m = quad()) {
        auto* mesh = w.add<CTvx_MovableMesh>();
        const Bytes subs[] = {umes(id, 0, body(m))};
        EXPECT_TRUE(load_record(*mesh, mmes_payload(subs), "0501"));
        return mesh;
    }
    // The record holds an id, a node and the id of the mesh to copy, but no geometry. Nothing here
    // requires that mesh to exist yet, which lets tests load in either order.
    CTvx_MovableMesh* clone(int32_t id, int32_t of) {
        auto* mesh = w.add<CTvx_MovableMesh>();
        const Bytes subs[] = {cmes(id, 0, node_record("c", kIdentity16, 0), of)};
        EXPECT_TRUE(load_record(*mesh, mmes_payload(subs), "0501"));
        return mesh;
    }
    // Walks the manager's list of clones still waiting; a clone that has been fixed is no longer
    // in it.
    int clones_registered() const {
        int n = 0;
        for (auto* e = manager->GetFirstClone(); e; e = e->GetNext()) ++n;
        return n;
    }
};

TEST_F(CloneWorld, CloneLoadedBeforeItsOriginalIsFixedByTheNextFlush) {
    CTvx_MovableMesh* c = clone(2, 1);
    CTvx_MovableMesh* o = original(1);
    EXPECT_NE(manager->GetOriginal(o), nullptr);
    EXPECT_EQ(manager->GetOriginal(c), nullptr);
    EXPECT_EQ(clones_registered(), 1);
    EXPECT_EQ(c->GetNumVerts(), 0);
    // Loading may already have called the twin, so the count is taken here and only the flush's
    // own call is measured.
    const int32_t setmesh_before = twin_of(c)->setmesh_calls;
    // FixFlush answers the number of clones it fixed in this call, not the number it looked at.
    EXPECT_EQ(manager->FixFlush(), 1);
    EXPECT_EQ(clones_registered(), 0);
    EXPECT_EQ(c->GetClonerID(), -1);
    EXPECT_EQ(c->GetNumVerts(), 4);
    EXPECT_EQ(c->GetNumTriangles(), 2);
    EXPECT_TRUE(c->isinitialized());
    EXPECT_TRUE(c->GetCheckHitFlag());
    EXPECT_EQ(c->GetBoundBox()->maxx, 1.0f);
    // The twin is told again once the clone has vertices.
    EXPECT_EQ(twin_of(c)->setmesh_calls, setmesh_before + 1);
    EXPECT_EQ(manager->FixFlush(), 0) << "nothing left to fix";
}

TEST_F(CloneWorld, TwoClonesAndAChainOfClonesAreFixedByOneFlush) {
    // Mesh 4 copies 3, which itself copies 1. Mesh 4 is registered first, so its source has no
    // vertices when the flush starts, yet all three must be done in the one call.
    CTvx_MovableMesh* cc = clone(4, 3);  // a clone of a clone, registered first
    CTvx_MovableMesh* c1 = clone(2, 1);
    CTvx_MovableMesh* c2 = clone(3, 1);
    original(1);
    EXPECT_EQ(manager->FixFlush(), 3);
    for (CTvx_MovableMesh* m : {cc, c1, c2}) EXPECT_EQ(m->GetNumTriangles(), 2);
}

TEST_F(CloneWorld, CloneWithoutALoadableOriginalStaysRegisteredAndIsRetried) {
    CTvx_MovableMesh* c = clone(2, 99);
    EXPECT_EQ(manager->FixFlush(), 0);
    EXPECT_EQ(clones_registered(), 1);
    EXPECT_EQ(c->GetClonerID(), 99);
    // An original without geometry cannot be initialised: its clones wait.
    auto* empty = w.add<CTvx_MovableMesh>();
    // This mesh has the wanted id 99 but its record has no hunks, so finding the id is not enough
    // to fix the clone.
    const Bytes subs[] = {umes(99, 0, mesh3_record(0, {}))};
    ASSERT_TRUE(load_record(*empty, mmes_payload(subs), "0501"));
    EXPECT_EQ(manager->FixFlush(), 0);
    EXPECT_EQ(clones_registered(), 1);
}

TEST_F(CloneWorld, FirstMeshOfTheIdInPreOrderIsTheOriginal) {
    // The two meshes of id 1 differ in triangle count, one here against two for the quad, so the
    // clone's count shows which was its source.
    MrawFields tri;
    tri.corner_counts = {3};
    tri.vertex_ids = {0, 1, 2};
    tri.verts = {Vec3{0, 0, 0}, Vec3{2, 0, 0}, Vec3{0, 2, 0}};
    original(1, tri);
    original(1);  // a later mesh of the same id
    CTvx_MovableMesh* c = clone(2, 1);
    EXPECT_EQ(manager->FixFlush(), 1);
    EXPECT_EQ(c->GetNumTriangles(), 1);
    EXPECT_EQ(c->FixClone(), false) << "no cloner id left";
}

TEST_F(CloneWorld, FixClonesOfFixesOnlyTheClonesOfARegisteredOriginal) {
    CTvx_MovableMesh* c1 = clone(2, 1);
    CTvx_MovableMesh* c2 = clone(3, 5);
    CTvx_MovableMesh* o = original(1);
    // Mesh 5 is ready as well, so c2 stays empty only because FixClonesOf was asked about another
    // original.
    original(5);
    manager->FixClonesOf(o);
    EXPECT_EQ(c1->GetNumTriangles(), 2);
    EXPECT_EQ(c2->GetNumTriangles(), 0);
    EXPECT_EQ(clones_registered(), 1);
    // This mesh was never loaded, so the manager has no entry for it and the call must leave the
    // list alone.
    CTvx_MovableMesh stranger;
    manager->FixClonesOf(&stranger);
    EXPECT_EQ(clones_registered(), 1);
}

TEST_F(CloneWorld, DeletedMeshLeavesNoEntryBehind) {
    CTvx_MovableMesh* c = clone(2, 1);
    CTvx_MovableMesh* o = original(1);
    c->Disconnect();
    delete c;
    o->Disconnect();
    delete o;
    // An entry left in either list would point to a freed mesh, and the flush below would follow
    // it.
    EXPECT_EQ(manager->GetFirstClone(), nullptr);
    EXPECT_EQ(manager->GetFirstOriginal(), nullptr);
    EXPECT_EQ(manager->FixFlush(), 0);
}

TEST_F(CloneWorld, MeshOutlivesItsManager) {
    CTvx_MovableMesh* c = clone(2, 1);
    EXPECT_EQ(c->GetCloneManager(), manager);
    // The clone is still registered here, so the manager must clear the mesh's pointer to it as it
    // goes; otherwise the mesh would keep a dangling one.
    w.host.drop_clone_manager();
    EXPECT_EQ(c->GetCloneManager(), nullptr);
}

TEST_F(CloneWorld, ShakenFlagIsReadOnceAndDoomStays) {
    EXPECT_FALSE(manager->IsShaked());
    manager->Shake();
    // Reading the flag also clears it, so a caller that needs the answer twice has to keep it.
    // IsDoomed has no such effect.
    EXPECT_TRUE(manager->IsShaked());
    EXPECT_FALSE(manager->IsShaked());
    EXPECT_FALSE(manager->IsDoomed());
    manager->Doom();
    EXPECT_TRUE(manager->IsDoomed());
    EXPECT_TRUE(manager->IsDoomed());
}

TEST(CloneGeometry, TextureCoordinatesAndTheirIdsFollowTheSourcesLayout) {
    struct Case {
        const char* name;
        bool uv_slots;  // the source's index data carries texture-coordinate ids
    };
    for (const Case& k : {Case{"NineEntryLayout", true}, Case{"SixEntryLayout", false}}) {
        SCOPED_TRACE(k.name);
        MeshWorld w;
        CTvx_Material* mat = w.material(3);
        auto* src = new CTvx_MovableMesh;
        auto* dst = new CTvx_MovableMesh;
        w.root.AddNode(src);
        w.root.AddNode(dst);
        const CTvx_Vector v[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const CTvx_Vector2D uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        ASSERT_TRUE(src->SetVertices(v, 4));
        // The source gets four coordinates in both cases, even when its triangles have no ids for
        // them.
        ASSERT_TRUE(src->SetVerticesUV(uv, 4));
        int32_t vids[3] = {0, 1, 2};
        // These ids differ from the vertex ids at the first corner, 3 against 0, so reading the
        // wrong slot would show.
        int32_t uvids[3] = {3, 2, 1};
        CTvx_GenericPolygon p(3, k.uv_slots, vids, k.uv_slots ? uvids : nullptr, 0b101, mat, false);
        ASSERT_TRUE(src->SetPolys(&p, 1));
        ASSERT_EQ(src->GetHasUVSlots(), k.uv_slots);
        src->CloneMesh(dst);
        EXPECT_EQ(dst->GetNumVertsUV(), 4) << "the coordinates are copied whenever the source has them";
        EXPECT_EQ(dst->GetHasUVSlots(), k.uv_slots);
        ASSERT_EQ(dst->GetNumTriangles(), 1);
        const CTvx_Triangle& t = dst->GetTriangles()[0];
        EXPECT_EQ(dst->GetTriangleMaterial(t), mat);
        EXPECT_EQ(t.edges, 0b101u);
        EXPECT_EQ(dst->GetIndex(t, 0), 0);
        EXPECT_EQ(dst->GetIndex(t, 2), 2);
        if (k.uv_slots) {
            EXPECT_EQ(dst->GetIndex(t, CTvx_Mesh::kIdxUV), 3);
        }
        EXPECT_EQ(dst->GetVertsUV()[1].x, 1.0f);
        // The clone owns a separate vertex array, while the material above is the same object in
        // both meshes.
        EXPECT_NE(dst->GetVerts(), src->GetVerts());
    }
}

// The accepted pairs differ by about 0.00001 at most and the refused ones by 0.00002 or more, so
// the tolerance lies between the two.
TEST(CloneGeometry, EqualityToleratesTinyDifferences) {
    struct Case {
        float a, b;
        bool equal;
    };
    const Case cases[] = {{0.000005f, -0.000005f, true},  // both within the tolerance of zero
                          {0.00002f, 0.0f, false},
                          {1.0f, 1.0000095f, true},
                          {1.0f, 1.0001f, false}};
    for (const Case& c : cases) {
        MeshWorld w;
        auto* a = new CTvx_MovableMesh;
        auto* b = new CTvx_MovableMesh;
        w.root.AddNode(a);
        w.root.AddNode(b);
        const CTvx_Vector va[3] = {{c.a, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const CTvx_Vector vb[3] = {{c.b, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        ASSERT_TRUE(a->SetVertices(va, 3));
        ASSERT_TRUE(b->SetVertices(vb, 3));
        int32_t ids[3] = {0, 1, 2};
        CTvx_GenericPolygon p(3, false, ids, nullptr, 0, nullptr, false);
        ASSERT_TRUE(a->SetPolys(&p, 1));
        ASSERT_TRUE(b->SetPolys(&p, 1));
        EXPECT_EQ(a->IsEqualTo(b), c.equal) << c.a << " vs " << c.b;
        // A mesh does not equal itself; otherwise a search through a tree that contains it could
        // make it its own cloner.
        EXPECT_FALSE(a->IsEqualTo(a));
    }
}

TEST_F(CloneWorld, FindClonesMarksEqualMeshesWithTheCloneCodec) {
    CTvx_MovableMesh* a = original(1);
    CTvx_MovableMesh* b = original(2);
    MrawFields other = quad();
    // Only one vertex moves. Counts and ids still match those of a, so the positions alone must
    // tell the meshes apart.
    other.verts[2] = Vec3{5, 5, 5};
    CTvx_MovableMesh* c = original(3, other);
    a->FindClones(w.world.root.GetNode());
    EXPECT_EQ(b->GetCloner(), a);
    EXPECT_EQ(b->getcodec(), w.host.getcodecs()->getcodecbyname(SWcodec::kMesh, "Clone"));
    EXPECT_EQ(c->GetCloner(), nullptr);
    EXPECT_EQ(a->GetCloner(), nullptr);
    // A mesh with a cloner is never equal again.
    EXPECT_FALSE(b->IsEqualTo(a));
}

TEST_F(CloneWorld, CopyConstructorTakesGeometryMatrixNameAndIdButNoTwinOrTargets) {
    CTvx_MovableMesh* a = original(6);
    a->SetName("src");
    // The copy lives on the stack and is never added to the world, so it has no manager to find.
    CTvx_MovableMesh copy(a);
    EXPECT_EQ(copy.GetNumTriangles(), 2);
    EXPECT_STREQ(copy.GetName(), "src");
    EXPECT_EQ(copy.getID(), 6);
    EXPECT_EQ(copy.GetTwin(), nullptr);
    EXPECT_EQ(copy.GetClonerID(), -1);
    EXPECT_EQ(copy.GetCloneManager(), nullptr);
}

}  // namespace
