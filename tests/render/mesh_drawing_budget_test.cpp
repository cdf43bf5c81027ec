// What drawing a mesh takes beyond its geometry is charged to its world's budget: the normal
// map's working arrays, the buckets, the frame's polygons and the clipper's extra triangles; a
// drawing that does not fit is drawn in part or left out, with one line.
#include "render/mesh/MeshProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/device/View.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/WorldBudget.h"
#include "support/OutputCapture.h"
#include "support/render/EngineTablesFixture.h"
#include "support/render/RecordingDevice.h"
#include "support/scene/MeshFixture.h"
#include "support/scene/MeshRecords.h"

namespace {

using tvx::scene::BudgetShare;
using tvx::scene::WorldBudget;
using Pool = tvx::scene::WorldBudget::Pool;
using tvxtest::Bytes;
using tvxtest::OutputCapture;

constexpr const char* kRefusal =
    "Tarvex: the world's mesh drawings passed its memory budget; meshes are drawn without what does not fit\n";

size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}

class NoPrimitiveDevice : public tvxtest::RecordingDevice {
public:
    bool IsPrimitiveCapable() const override { return false; }
};

// `quads` squares of side `side` at z = -1, centred on the view's axis, facing the default view's
// eye (z = 1): quad k over vertices 4k .. 4k + 3 of its own, of material k % `materials` + 1.
Bytes squares_record(int32_t quads, float side, int materials) {
    tvxtest::MrawFields raw;
    const float h = side / 2;
    std::vector<uint32_t> ids;
    for (int32_t k = 0; k < quads; ++k) {
        raw.corner_counts.push_back(4);
        for (int32_t c = 0; c < 4; ++c) raw.vertex_ids.push_back(4 * k + c);
        raw.verts.insert(raw.verts.end(), {{-h, -h, -1}, {-h, h, -1}, {h, h, -1}, {h, -h, -1}});
        ids.push_back(uint32_t(k % materials + 1));
    }
    const Bytes hunks[] = {tvxtest::hunk("MRAW", tvxtest::mraw_payload(raw)),
                           tvxtest::hunk("MMAT", tvxtest::mmat_payload(ids))};
    return tvxtest::mesh3_record(0, hunks);
}

class MeshDrawingBudgetTest : public tvxtest::EngineTablesTest {
protected:
    // A world root of that budget with materials 1 .. materials of the Gouraud method 4, and one
    // mesh of those squares under it.
    void make(std::shared_ptr<WorldBudget> budget, int32_t quads, float side, int materials) {
        // The old world goes first, giving its shares back to its own budget.
        mesh = nullptr;
        world.reset();
        world = std::make_unique<tvxtest::MeshWorld>();
        budget_ = std::move(budget);
        world->root.SetBudget(budget_);
        for (int k = 1; k <= materials; ++k) world->material(k, 4);
        mesh = world->mesh(false, new CTvx_CCScalarMeshProcessor);
        ASSERT_TRUE(tvxtest::load_mesh(*mesh, squares_record(quads, side, materials), "0500"));
    }
    // One frame as the scene layer makes it; the lists stay open for inspection.
    bool draw(tvxtest::RecordingDevice& d) {
        if (!d.GetVVClipper()) {
            d.Init();
            d.SetRenderSize(200, 150);
            d.SetView(&view);
        }
        d.calls.clear();
        d.SceneBegin();
        opaque = d.AllocTLPolygonList();
        transparent = d.AllocTLPolygonList();
        transparent->SetSortMode(CTvx_TLPolygonList::kBackToFront);
        return mesh->Render(&d, opaque, transparent, d.CreateMatrix());
    }
    uint64_t charge() const { return tvxtest::processor_of(*mesh)->GetDrawingCharge(); }
    static int count(CTvx_TLPolygonList* list) {
        int n = 0;
        for (CTvx_TLPolygon* p = list->GetTLPolygonList(); p->next != nullptr; p = p->next) ++n;
        return n;
    }
    int primitive_triangles(const tvxtest::RecordingDevice& d) const {
        int n = 0;
        for (const auto& call : d.calls)
            for (const auto& p : call.primitives) n += p.count / 3;
        return n;
    }

    std::shared_ptr<WorldBudget> budget_;
    std::unique_ptr<tvxtest::MeshWorld> world;
    CTvx_Mesh* mesh = nullptr;
    CTvx_View view;
    CTvx_TLPolygonList* opaque = nullptr;
    CTvx_TLPolygonList* transparent = nullptr;
};

// A bucket of t triangles, v vertices and no coordinates holds 28 t + 24 v bytes (per triangle
// its plane distance, normal and three index pairs of 4 bytes; per vertex six floats); the
// working arrays of its frames 24 t + 37 v + 4 (v / 32 + 1) (per triangle its visible and
// primitive index pairs; per vertex nine transformed floats and an outcode; the used bits). A
// Gouraud polygon of no layer takes its 32-byte record and 3 x 4 floats of vertex data, 80 bytes.
TEST_F(MeshDrawingBudgetTest, TheDrawingsChargeIsWhatItsBucketsAndPolygonsTake) {
    struct Case {
        const char* name;
        int32_t quads;
        int materials;
        bool primitives;  // the device takes primitives (the squares lie wholly inside the view)
        uint64_t bytes;
    };
    // A square's two triangles share their diagonal (smooth) and so four normal slots.
    const Case cases[] = {
        // 56 + 96, and 48 + 148 + 4.
        {"one square, drawn as a primitive", 1, 1, true, 152 + 200},
        // The same, and two polygons of 80 bytes.
        {"one square, drawn as polygons", 1, 1, false, 152 + 200 + 160},
        // Two buckets of 152 bytes; the working arrays of the larger, 200.
        {"two squares of two materials", 2, 2, true, 2 * 152 + 200},
        // One bucket of 4 triangles and 8 vertices: 112 + 192, and 96 + 296 + 4.
        {"two squares of one material", 2, 1, true, 112 + 192 + 396},
        // And four polygons of 80 bytes.
        {"two squares of one material, as polygons", 2, 1, false, 112 + 192 + 396 + 320},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        make(std::make_shared<WorldBudget>(), c.quads, 1.0f, c.materials);
        tvxtest::RecordingDevice with_primitives;
        NoPrimitiveDevice without;
        tvxtest::RecordingDevice& d = c.primitives ? with_primitives : without;
        EXPECT_FALSE(draw(d));  // the first frame builds the normals
        d.SceneEnd();
        ASSERT_TRUE(draw(d));
        EXPECT_EQ(charge(), c.bytes);
        d.SceneEnd();
        // Another frame of the same view charges nothing new.
        ASSERT_TRUE(draw(d));
        EXPECT_EQ(charge(), c.bytes);
        d.SceneEnd();
    }
}

TEST_F(MeshDrawingBudgetTest, AMeshGivesItsDrawingsShareBackWhenItGoes) {
    make(std::make_shared<WorldBudget>(), 2, 1.0f, 2);
    const uint64_t geometry = budget_->Used(Pool::kMemory);
    NoPrimitiveDevice d;
    draw(d);
    d.SceneEnd();
    ASSERT_TRUE(draw(d));
    d.SceneEnd();
    EXPECT_EQ(budget_->Used(Pool::kMemory), geometry + charge());
    EXPECT_GT(charge(), 0u);
    mesh->Disconnect();
    delete mesh;
    mesh = nullptr;
    EXPECT_EQ(budget_->Used(Pool::kMemory), 0u);
}

// One square of one material, with room for its geometry and `room` bytes more. The normal map's
// working arrays take 228 bytes (per corner its vertex, list place and neighbour, 36 bytes for
// six corners; per vertex its list start (one more) and count, 20 + 16; per triangle its mark and
// group, 16; and the longest corner list, two corners on vertex 0, an entry of 12 and a group of
// 40 bytes each). The bucket rebuild works with 186 bytes (per slot three ints, 48; per triangle
// two ints and a byte, 18; one coordinate's two ints, 8; two lists of six slots, 48; a material's
// hash node, 64) beside the 352 of the bucket it makes.
TEST_F(MeshDrawingBudgetTest, AMeshWhoseDrawingDoesNotFitIsLeftOutWithOneLine) {
    struct Case {
        const char* name;
        uint64_t room;
        int32_t slots;  // normal slots built
        bool drawn;
    };
    const Case cases[] = {
        {"no room for the normal map", 227, 0, false},
        {"the normal map but not the bucket", 537, 4, false},
        {"the whole drawing", 538, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The geometry's own share, measured with an unbounded budget first.
        make(std::make_shared<WorldBudget>(), 1, 1.0f, 1);
        const uint64_t geometry = budget_->Used(Pool::kMemory);
        make(std::make_shared<WorldBudget>(geometry + c.room, 0, 0), 1, 1.0f, 1);
        OutputCapture out(OutputCapture::kStdout);
        tvxtest::RecordingDevice d;
        EXPECT_FALSE(draw(d));
        d.SceneEnd();
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_EQ(draw(d), c.drawn) << frame;
            EXPECT_EQ(primitive_triangles(d), c.drawn ? 2 : 0) << frame;
            d.SceneEnd();
        }
        EXPECT_EQ(mesh->GetNumVertNorms(), c.slots);
        EXPECT_LE(budget_->Used(Pool::kMemory), geometry + c.room);
        EXPECT_EQ(count_of(out.take(), kRefusal), c.drawn ? 0u : 1u);
    }
}

TEST_F(MeshDrawingBudgetTest, PolygonsPastTheBudgetAreLeftOutBucketByBucket) {
    // Two squares of two materials; once their buckets are built, room for the polygons of one.
    make(std::make_shared<WorldBudget>(), 2, 1.0f, 2);
    const uint64_t geometry = budget_->Used(Pool::kMemory);
    const uint64_t limit = geometry + 2000;
    make(std::make_shared<WorldBudget>(limit, 0, 0), 2, 1.0f, 2);
    OutputCapture out(OutputCapture::kStdout);
    tvxtest::RecordingDevice primitives;
    draw(primitives);
    primitives.SceneEnd();
    ASSERT_TRUE(draw(primitives));
    EXPECT_EQ(primitive_triangles(primitives), 4);
    primitives.SceneEnd();
    // Leave 200 bytes: the first bucket's two polygons (160) fit, the second's do not.
    BudgetShare filler(Pool::kMemory);
    ASSERT_TRUE(filler.Add(budget_, limit - budget_->Used(Pool::kMemory) - 200));
    NoPrimitiveDevice polygons;
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(draw(polygons));
        EXPECT_EQ(count(opaque), 2) << frame;
        polygons.SceneEnd();
    }
    EXPECT_EQ(count_of(out.take(), kRefusal), 1u);
}

TEST_F(MeshDrawingBudgetTest, TheFramesPolygonsStayWithinTheBudgetForAMeshOfManyPolygons) {
    // 3000 squares of side 8 reach past the view on every side, so each is clipped into more
    // triangles; the budget holds the geometry, the normals and buckets, and polygons for only
    // a part of them.
    make(std::make_shared<WorldBudget>(), 3000, 8.0f, 1);
    const uint64_t geometry = budget_->Used(Pool::kMemory);
    // Buckets: 6000 triangles, 12000 vertices: 168000 + 288000, working 144000 + 444000 + 1504.
    const uint64_t buckets = 168000 + 288000 + 144000 + 444000 + 1504;
    // Room for every triangle's polygon (6000 x 80 bytes) and one step of the clipper's extra
    // triangles (1500, a quarter of the bucket's, 120000 bytes), not for a second step.
    const uint64_t limit = geometry + buckets + 700000;
    make(std::make_shared<WorldBudget>(limit, 0, 0), 3000, 8.0f, 1);
    OutputCapture out(OutputCapture::kStdout);
    NoPrimitiveDevice d;
    draw(d);
    d.SceneEnd();
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(draw(d));
        const int n = count(opaque);
        // Every polygon drawn is charged: its record and its 80 bytes of vertex data, whether the
        // mesh processor or the clipper made it.
        EXPECT_GT(n, 0) << frame;
        EXPECT_LE(uint64_t(n) * 80, charge() - buckets) << frame;
        EXPECT_LE(budget_->Used(Pool::kMemory), limit) << frame;
        d.SceneEnd();
    }
    EXPECT_EQ(count_of(out.take(), kRefusal), 1u);
}

}  // namespace
