// The mesh as a container of a world: its factory, its processor, drawing hand-over, its box in
// world coordinates, and meshes read by the world loader next to other records.
#include "scene/mesh/Mesh.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "render/mesh/MeshProcessor.h"
#include "scene/materials/Material.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/fileformat/MathExpect.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/fileformat/WorldFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using namespace tvxtest;
using tvx::fourcc;

// Counts what the mesh asks of it and checks the mesh's normal slots when asked to draw.
class RecordingProcessor : public CTvx_MeshProcessor {
public:
    // Draws nothing, so the tests can pass null targets. The mesh's state is recorded during the
    // call, because looking after Render returns would not show whether it was ready in time.
    bool Render(tvx::scene::DrawTarget*, tvx::scene::PolygonSink*, tvx::scene::PolygonSink*,
                const CTvx_Matrix&) override {
        ++renders;
        const CTvx_Mesh* m = GetMesh();
        touch_at_render = m->GetTouchCount();
        // Starts true on each call and turns false at the first slot outside 0 to
        // GetNumVertNorms() - 1. A mesh without triangles would leave it true.
        slots_in_range = true;
        for (int32_t t = 0; t < m->GetNumTriangles(); ++t)
            for (int k = 0; k < 3; ++k) {
                const int32_t s = m->GetIndex(m->GetTriangles()[t], CTvx_Mesh::kIdxNormal + k);
                slots_in_range = slots_in_range && s >= 0 && s < m->GetNumVertNorms();
            }
        return answer;
    }
    int renders = 0;
    // Stays -1 until the first call, a value no touch count in these tests takes.
    int32_t touch_at_render = -1;
    bool slots_in_range = false;
    // Set by a test to see whether the mesh passes the processor's result on to its caller.
    bool answer = true;
};

// Makes one polygon of all the ids, which becomes ids.size() - 2 triangles. A failed ASSERT in
// here only leaves this helper; the calling test carries on.
void give_triangle(CTvx_Mesh& mesh, const std::vector<int32_t>& ids, int32_t verts) {
    auto* v = new CTvx_Vector[size_t(verts)];
    // The points lie on a parabola, (0,0), (1,1), (2,4), (3,9) and so on, so no three are in line
    // and no triangle is degenerate.
    for (int32_t i = 0; i < verts; ++i) v[i] = CTvx_Vector(float(i), float(i * i), 0);
    mesh.SetVerts(v, verts);
    CTvx_GenericPolygon p(int32_t(ids.size()), false, ids.data(), nullptr, 7, nullptr, true);
    ASSERT_TRUE(mesh.SetPolygons(&p));
}

TEST(MeshLifecycle, FactoryAndDefaultProcessor) {
    std::unique_ptr<CTvx_Container> made(
        static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(fourcc("MESH"))));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetID(), fourcc("MESH"));
    EXPECT_TRUE(made->HasID(fourcc("NODE")));
    EXPECT_TRUE(made->GetSaveable());
    auto* mesh = dynamic_cast<CTvx_Mesh*>(made.get());
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->GetMeshProcessor(), nullptr);
    EXPECT_NE(dynamic_cast<CTvx_CCScalarMeshProcessor*>(mesh->GetMeshProcessor()), nullptr);
    // The link runs both ways: the mesh holds the processor, and the processor points back to the
    // mesh it must draw.
    EXPECT_EQ(tvxtest::processor_of(*mesh)->GetMesh(), mesh);
    EXPECT_FALSE(mesh->GetInitialized());
    EXPECT_FALSE(mesh->GetLoading());
    EXPECT_EQ(mesh->GetTouchCount(), 0);
    EXPECT_TRUE(mesh->GetBoundBox()->IsEmpty());
    EXPECT_EQ(mesh->Copy(), nullptr);
}

TEST(MeshLifecycle, RenderHandsOverOnlyWhatCanBeDrawn) {
    MeshWorld w;
    // The raw pointer is kept so that the counters can be read after the mesh has been given the
    // processor.
    auto* processor = new RecordingProcessor;
    CTvx_Mesh* mesh = w.mesh(false, processor);
    EXPECT_EQ(processor->GetMesh(), mesh);
    // Nothing to draw: true, and the processor is not asked.
    EXPECT_TRUE(mesh->Render(nullptr, nullptr, nullptr, CTvx_Matrix()));
    EXPECT_EQ(processor->renders, 0);

    give_triangle(*mesh, {0, 1, 2}, 3);
    mesh->Init();
    ASSERT_TRUE(mesh->GetInitialized());
    // A false answer shows that Render returns what the processor said and not a fixed true.
    processor->answer = false;
    EXPECT_FALSE(mesh->Render(nullptr, nullptr, nullptr, CTvx_Matrix()));
    EXPECT_EQ(processor->renders, 1);
    EXPECT_TRUE(processor->slots_in_range);

    // New triangles after initialisation: their normal slots are rebuilt before drawing.
    give_triangle(*mesh, {0, 1, 2, 3, 4}, 5);
    // Read after the new triangles are in and before Render, so the rise by one seen inside the
    // processor belongs to the rebuild and proves it ran before the drawing call.
    const int32_t touch = mesh->GetTouchCount();
    processor->answer = true;
    EXPECT_TRUE(mesh->Render(nullptr, nullptr, nullptr, CTvx_Matrix()));
    EXPECT_EQ(processor->renders, 2);
    EXPECT_EQ(processor->touch_at_render, touch + 1);
    EXPECT_TRUE(processor->slots_in_range);
    // One normal for each of the five vertices; the first triangle had needed only three.
    EXPECT_EQ(mesh->GetNumVertNorms(), 5);

    // Without a processor nothing is drawn.
    mesh->SetMeshProcessor(nullptr);
    EXPECT_FALSE(mesh->Render(nullptr, nullptr, nullptr, CTvx_Matrix()));
}

TEST(MeshLifecycle, TransformMovesTheBoxCornersIntoTheWorld) {
    MeshWorld w;
    CTvx_Mesh* mesh = w.mesh(false);
    give_triangle(*mesh, {0, 1, 2}, 3);  // (0,0,0) (1,1,0) (2,4,0)
    mesh->CreateBoundBox();
    CTvx_Matrix shift;
    // Row 0, column 3 holds the x translation, so the box's range of 0 to 2 becomes 10 to 12.
    shift(0, 3) = 10.0f;
    // The box is built before the move, since the world corners in tverts are worked out from it.
    w.root.Transform(shift);
    const CTvx_BoundBox* box = mesh->GetBoundBox();
    ASSERT_NE(box, nullptr);
    float minx = 1e9f, maxx = -1e9f;
    for (const CTvx_Vector& c : box->tverts) {
        minx = std::min(minx, c.x);
        maxx = std::max(maxx, c.x);
    }
    EXPECT_EQ(minx, 10.0f);
    EXPECT_EQ(maxx, 12.0f);
    // The box itself stays in the mesh's frame.
    EXPECT_EQ(box->maxx, 2.0f);
}

// ---- through the world loader ----

Bytes good_mesh() {
    // A square from -1 to 1 in x and y, the extent the scene's box is checked against at the end.
    MrawFields raw;
    raw.corner_counts = {4};
    raw.vertex_ids = {0, 1, 2, 3};
    raw.verts = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    // The material id 3 is the one given to the MATN record in the world file, which is how the
    // triangles find their material.
    const Bytes hunks[] = {hunk("NODE", node_record("good", kIdentity16, 0)), hunk("MRAW", mraw_payload(raw, 1)),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>{3}))};
    return mesh3_record(0, hunks);
}

Bytes bad_mesh() {
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    // The negative polygon count makes the MRAW hunk unusable. The NODE hunk stands before it, so
    // the mesh still gets the name by which the test finds it.
    raw.polygon_count = -7;
    const Bytes hunks[] = {hunk("NODE", node_record("bad", kIdentity16, 0)), hunk("MRAW", mraw_payload(raw))};
    return mesh3_record(0, hunks);
}

TEST(MeshLifecycle, WorldLoadsOnAfterABadMesh) {
    // A generation-"0300" record: tag, parent index, compression.
    auto record = [](uint32_t t, int32_t parent, int compression, Bytes payload) {
        Record r;
        r.tag = t;
        r.parent = parent;
        r.compression = compression;
        r.payload = std::move(payload);
        return r;
    };
    RecordList list;
    // A record's parent is the number of an earlier record, counted from 1 as in the comments at
    // the right; 0 stands for the root.
    list.add(record(tag("OBJ "), 0, 0, node_group_record("scene")));  // 1
    list.add(record(tag("MAT "), 0, 0, material_group_record()));     // 2
    MaterialFields mat;
    mat.material_id = 3;
    list.add(record(tag("MATN"), 2, 0, material_record(mat)));                 // 3
    // The bad mesh comes before the good one and the last node, so both are found only if the
    // loader picks up again at the next record.
    list.add(record(tag("MESH"), 1, 0, bad_mesh()));                           // 4
    list.add(record(tag("MESH"), 1, 1, good_mesh()));                          // 5
    list.add(record(tag("NODE"), 1, 0, node_record("last", kIdentity16, 0)));  // 6
    list.end();
    WorldFileOptions o;
    TempFile file(world_file(list.bytes(), o));
    CTvx_Object root;
    ASSERT_EQ(root.Load(file.path(), fourcc("0940"), fourcc("TvxF")), 0);

    // GetNode takes a non-const char pointer, hence the cast on the literal.
    auto* bad = dynamic_cast<CTvx_Mesh*>(root.GetNode(const_cast<char*>("bad")));
    auto* good = dynamic_cast<CTvx_Mesh*>(root.GetNode(const_cast<char*>("good")));
    ASSERT_NE(bad, nullptr);
    ASSERT_NE(good, nullptr);
    EXPECT_NE(root.GetNode(const_cast<char*>("last")), nullptr);
    // The bad mesh stays in the tree as an empty node, and its loading flag must be cleared
    // although reading failed.
    EXPECT_EQ(bad->GetNumTriangles(), 0);
    EXPECT_FALSE(bad->GetLoading());
    ASSERT_EQ(good->GetNumTriangles(), 2);
    EXPECT_EQ(good->GetTriangleMaterial(good->GetTriangles()[0]), root.GetMaterial(3));
    // Rules out that the comparison above passed with two null pointers.
    EXPECT_NE(root.GetMaterial(3), nullptr);

    root.Init();
    EXPECT_TRUE(good->GetInitialized());
    // Init reaches both meshes, but one without triangles has nothing to build from and stays
    // uninitialised.
    EXPECT_FALSE(bad->GetInitialized());
    EXPECT_EQ(good->GetNumVertNorms(), 4);
    // The scene's box is the good mesh's.
    const CTvx_BoundBox box = root.GetBoundBox();
    // The bad mesh has an empty box, which must not widen the scene's.
    EXPECT_EQ(box.minx, -1.0f);
    EXPECT_EQ(box.maxy, 1.0f);
}

}  // namespace
