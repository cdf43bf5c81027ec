// Hostile scene worlds: tooltip pictures, sprite banks, meshes, group records and particle systems
// that would take hundreds of megabytes or minutes load within the world's budget and in well
// under a second, with the status an honest small world of the same shape gets; what does not
// fit is left out as a missing item of its kind, said once; and the paths made fast keep their
// results (shared vertex normals by the smooth-edge rules, children in file order).
#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/mesh/Mesh.h"
#include "scene/nodes/NodeContainer.h"
#include "scene/Object.h"
#include "scene/particles/ParticleSystem.h"
#include "scene/sprites/SpriteBank.h"
#include "scene/textures/TexCI32.h"
#include "scene/WorldBudget.h"
#include "support/BuildKind.h"
#include "support/scene/HostileSceneWorlds.h"
#include "support/OutputCapture.h"
#include "world/core/World.h"
#include "world/core/WorldLookups.h"
#include "world/ui/ToolTip.h"
#include "world/ui/ToolTips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <time.h>

using namespace tvxtest;
using tvx::scene::WorldBudget;

namespace {

// What the world's budget allows by default.
const uint64_t kMemory = WorldBudget().Limit(WorldBudget::Pool::kMemory);

// A world loaded as the plug-in loads one (a download into a fresh world, the material set-up,
// the initialisation), with what it said on standard output and how long it took.
struct Loaded {
    std::unique_ptr<SWworld> world;
    int32_t status = 0;
    double seconds = 0;  // processor time of the load
    std::string said;

    CTvx_Object* root() const { return world->getobj(); }
    uint64_t used() const { return root()->GetBudget()->Used(WorldBudget::Pool::kMemory); }

    template <class T>
    std::vector<T*> all() const {
        std::vector<T*> out;
        for (CTvx_Container* c = root(); c; c = c->Enumerate(root()))
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    std::vector<CTvx_ToolTip*> tooltips() const {
        std::vector<CTvx_ToolTip*> out;
        for (CTvx_ToolTip* t = world->gettooltips()->GetFirst(); t; t = t->GetNext()) out.push_back(t);
        return out;
    }
    std::vector<CTvx_Sprite*> sprites() const {
        std::vector<CTvx_Sprite*> out;
        for (CTvx_SpriteBank* b = world->getsprites()->GetFirst(); b; b = b->GetNext())
            for (CTvx_Sprite* s = b->GetFirst(); s; s = s->GetNext()) out.push_back(s);
        return out;
    }
};

// The process's processor time: on a machine shared with other builds, wall time says more about
// them than about the load.
double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// `memory`: a memory pool of that size instead of the default one.
Loaded load(const Bytes& file, std::optional<uint64_t> memory = std::nullopt) {
    Loaded out;
    out.world = std::make_unique<SWworld>();
    out.world->begindownload(tvx::fourcc("0940"));
    CTvx_Object* root = out.world->getobj();
    if (memory) root->SetBudget(std::make_shared<WorldBudget>(*memory, uint64_t(1) << 23, uint64_t(64) << 20));
    CTvx_Stream pipe;
    if (!file.empty()) pipe.WriteBuffer(reinterpret_cast<const char*>(file.data()), int32_t(file.size()));
    pipe.SetEof(true);
    OutputCapture capture(OutputCapture::kStdout);
    const double start = cpu_seconds();
    out.status = root->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    BuildMaterialManagerStuff(out.world.get(), root);
    root->Init();
    out.seconds = cpu_seconds() - start;
    out.said = capture.take();
    return out;
}

int count_lines(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The hostile world and what it must come to, beside an honest small world of the same shape.
struct Case {
    const char* name;
    Bytes (*hostile)();
    Bytes (*honest)();
    void (*check)(const Loaded& hostile, const Loaded& honest);
    // The processor time the release build must stay under; more only where the file decodes to
    // that much (the sprite bank's 200 MB of pixels; three meshes of four million corner ids
    // each, about 0.4 s a mesh on an idle machine).
    double seconds = 1.0;
};

const Case kCases[] = {
    {"tooltip picture of 8192 x 8192 (256 MiB of texels)", [] { return tooltip_world(1, 8192); },
     [] { return tooltip_world(1, 64); },
     [](const Loaded& h, const Loaded& small) {
         ASSERT_EQ(h.tooltips().size(), 1u);
         EXPECT_EQ(h.tooltips()[0]->GetImage()->Get32Bit(), nullptr);
         ASSERT_EQ(small.tooltips().size(), 1u);
         EXPECT_NE(small.tooltips()[0]->GetImage()->Get32Bit(), nullptr);
         EXPECT_EQ(count_lines(h.said, "budget"), 1);
     }},
    {"two tooltip pictures of 8192 x 8192", [] { return tooltip_world(2, 8192); }, [] { return tooltip_world(2, 64); },
     [](const Loaded& h, const Loaded&) {
         ASSERT_EQ(h.tooltips().size(), 2u);
         for (CTvx_ToolTip* t : h.tooltips()) EXPECT_EQ(t->GetImage()->Get32Bit(), nullptr);
         EXPECT_EQ(count_lines(h.said, "budget"), 1);
     }},
    {"64 colour sprites of 1024 x 1024 in one bank", [] { return sprite_bank_world(64, 1024); },
     [] { return sprite_bank_world(2, 16); },
     [](const Loaded& h, const Loaded& small) {
         // Sprite k is 1024 x (1024 - k): 3 bytes a pixel and a mask of 128-byte rows and a
         // spare byte. The sprites are kept in order while they fit the pool.
         uint64_t left = kMemory;
         std::vector<int32_t> kept;
         for (int32_t k = 0; k < 64; ++k) {
             const uint64_t bytes = uint64_t(1024 - k) * (1024 * 3 + 128) + 1;
             if (bytes > left) continue;
             left -= bytes;
             kept.push_back(1024 - k);
         }
         ASSERT_LT(kept.size(), 64u);
         const auto sprites = h.sprites();
         ASSERT_EQ(sprites.size(), kept.size());
         for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(sprites[i]->GetHeight(), kept[i]) << i;
         EXPECT_EQ(h.used(), kMemory - left);
         EXPECT_EQ(count_lines(h.said, "budget"), 1);
         EXPECT_EQ(small.sprites().size(), 2u);
     },
     2.0},
    {"mesh of 2^21 triangles all on vertex 0", [] { return degenerate_mesh_world(1, 1 << 20); },
     [] { return degenerate_mesh_world(1, 2); },
     [](const Loaded& h, const Loaded&) {
         const auto meshes = h.all<CTvx_Mesh>();
         ASSERT_EQ(meshes.size(), 1u);
         EXPECT_EQ(meshes[0]->GetNumTriangles(), 0);
         EXPECT_EQ(meshes[0]->GetNumVerts(), 1);
     }},
    {"three meshes of 2^21 triangles all on vertex 0", [] { return degenerate_mesh_world(3, 1 << 20); },
     [] { return degenerate_mesh_world(3, 2); },
     [](const Loaded& h, const Loaded&) {
         const auto meshes = h.all<CTvx_Mesh>();
         ASSERT_EQ(meshes.size(), 3u);
         for (CTvx_Mesh* m : meshes) EXPECT_EQ(m->GetNumTriangles(), 0);
     },
     3.0},
    {"mesh of 2^18 quads over 4 vertices", [] { return four_vertex_mesh_world(1 << 18); },
     [] { return four_vertex_mesh_world(4); },
     [](const Loaded& h, const Loaded&) {
         const auto meshes = h.all<CTvx_Mesh>();
         ASSERT_EQ(meshes.size(), 1u);
         EXPECT_EQ(meshes[0]->GetNumTriangles(), 1 << 19);
         // n duplicate quads: see FourVertexQuadsShareNormalsByTheRules.
         EXPECT_EQ(meshes[0]->GetNumVertNorms(), 6 * (1 << 18) - 4);
     }},
    {"mesh of 5,000 quads round one hub vertex", [] { return hub_mesh_world(5000); }, [] { return hub_mesh_world(8); },
     [](const Loaded& h, const Loaded&) {
         const auto meshes = h.all<CTvx_Mesh>();
         ASSERT_EQ(meshes.size(), 1u);
         EXPECT_EQ(meshes[0]->GetNumTriangles(), 10000);
         EXPECT_EQ(meshes[0]->GetNumVertNorms(), 4 * 5000);
     }},
    {"60,000 empty group records", [] { return group_world(60000); }, [] { return group_world(3); },
     [](const Loaded& h, const Loaded& small) {
         // The groups named as children of the scene's group are its children in file order.
         for (const auto& [loaded, count] : {std::pair{&h, 60000}, std::pair{&small, 3}}) {
             const auto groups = loaded->all<CTvx_NodeContainer>();
             ASSERT_EQ(groups.size(), size_t(count) + 1);
             ASSERT_NE(groups[0]->GetName(), nullptr);
             EXPECT_EQ(std::string(groups[0]->GetName()), "scene");
             int k = 0;
             bool in_order = true;
             for (CTvx_Container* c = groups[0]->GetChild(); c; c = c->GetNext(), ++k) {
                 auto* g = dynamic_cast<CTvx_NodeContainer*>(c);
                 in_order = in_order && g && g->GetName() && g->GetName() == "g" + std::to_string(k);
             }
             EXPECT_EQ(k, count);
             EXPECT_TRUE(in_order);
         }
     }},
    {"2,000 particle systems", [] { return particle_world(2000); }, [] { return particle_world(2); },
     [](const Loaded& h, const Loaded&) {
         const auto systems = h.all<CTvx_ParticleSystem>();
         ASSERT_EQ(systems.size(), 2000u);
         // Each map is 64 KiB: they all fit the default pool.
         for (CTvx_ParticleSystem* s : systems) s->GenerateMap();
         for (CTvx_ParticleSystem* s : systems) EXPECT_NE(s->GetMap(), nullptr);
         EXPECT_LE(h.used(), kMemory);
     }},
};

TEST(HostileSceneWorlds, EachLoadsWithinTheBudgetInWellUnderASecondWithTheHonestStatus) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Loaded hostile = load(c.hostile());
        const Loaded honest = load(c.honest());
        // Under a second in the release build (see Case::seconds); an unoptimised build on a
        // machine shared with other work says nothing about time.
        if (kOptimised && !kAddressSanitizer) { EXPECT_LT(hostile.seconds, c.seconds); }
        EXPECT_EQ(hostile.status, honest.status);
        EXPECT_GE(honest.status, 0);
        EXPECT_LE(hostile.used(), kMemory);
        c.check(hostile, honest);
        EXPECT_EQ(count_lines(honest.said, "budget"), 0);
    }
}

// ---- what does not fit is left out ----

TEST(HostileSceneWorlds, TooltipPicturePastTheBudgetHasNoTexelsAndTheRefusalIsSaidOnce) {
    // 256 x 256 texels take 256 KiB; a pool of 300 KiB holds one picture, not two.
    const Loaded r = load(tooltip_world(2, 256), uint64_t(300) << 10);
    ASSERT_EQ(r.tooltips().size(), 2u);
    EXPECT_NE(r.tooltips()[0]->GetImage()->Get32Bit(), nullptr);
    EXPECT_EQ(r.tooltips()[1]->GetImage()->Get32Bit(), nullptr);
    EXPECT_EQ(count_lines(r.said, "budget"), 1);
    EXPECT_EQ(r.used(), uint64_t(256) * 256 * 4);
    EXPECT_EQ(r.status, load(tooltip_world(2, 256)).status);
}

TEST(HostileSceneWorlds, SpritePastTheBudgetIsLeftOutOfItsBank) {
    // A colour sprite of 64 x 64 holds 64 * 64 * 3 picture bytes and a mask of 64 rows of 8 bytes
    // and a spare byte: 12,801 bytes, more than a pool of 8 KiB.
    const Loaded small = load(sprite_bank_world(1, 64), uint64_t(8) << 10);
    EXPECT_TRUE(small.sprites().empty());
    EXPECT_EQ(count_lines(small.said, "budget"), 1);
    EXPECT_NE(small.said.find("sprites"), std::string::npos);
    EXPECT_EQ(small.used(), 0u);
    const Loaded roomy = load(sprite_bank_world(1, 64), uint64_t(64) << 10);
    ASSERT_EQ(roomy.sprites().size(), 1u);
    EXPECT_EQ(roomy.used(), uint64_t(64) * 64 * 3 + 64 * 8 + 1);
}

TEST(HostileSceneWorlds, MeshPastTheBudgetKeepsItsVerticesWithoutTriangles) {
    // 5,000 quads: 10,000 triangles, far more than a pool of 64 KiB holds with their normals;
    // the 10,001 vertices (120 KB) do not fit either, so nothing is kept.
    const Loaded none = load(hub_mesh_world(5000), uint64_t(64) << 10);
    auto meshes = none.all<CTvx_Mesh>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->GetNumTriangles(), 0);
    EXPECT_EQ(count_lines(none.said, "budget"), 1);
    EXPECT_NE(none.said.find("meshes"), std::string::npos);
    // 256 KiB hold the vertices and the mesh node's loaded copy of them, not the triangles.
    const Loaded vertices = load(hub_mesh_world(5000), uint64_t(256) << 10);
    meshes = vertices.all<CTvx_Mesh>();
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0]->GetNumTriangles(), 0);
    EXPECT_EQ(meshes[0]->GetNumVerts(), 10001);
    EXPECT_EQ(vertices.used(), uint64_t(10001) * 12 * 2);
    EXPECT_EQ(vertices.status, load(hub_mesh_world(5000)).status);
}

TEST(HostileSceneWorlds, ParticleMapsPastTheBudgetAreNotMade) {
    // Three maps of 64 KiB each in a pool of 150 KiB: two are made.
    Loaded r = load(particle_world(3), uint64_t(150) << 10);
    const auto systems = r.all<CTvx_ParticleSystem>();
    ASSERT_EQ(systems.size(), 3u);
    std::string said = r.said;
    {
        OutputCapture capture(OutputCapture::kStdout);
        for (CTvx_ParticleSystem* s : systems)
            if (!s->GetMap()) s->GenerateMap();
        said += capture.take();
    }
    EXPECT_EQ(count_lines(said, "budget"), 1);
    EXPECT_NE(said.find("particle"), std::string::npos);
    int made = 0;
    for (CTvx_ParticleSystem* s : systems) made += s->GetMap() != nullptr;
    EXPECT_EQ(made, 2);
    EXPECT_EQ(r.used(), uint64_t(2) * 128 * 128 * 4);
}

// ---- the fast paths keep their results ----

// Quad k round the hub is split into (0, r_k, o_k) and (o_k, r_k+1, 0), joined by their diagonal.
// With every edge smooth, the 2n triangles round the hub form one ring, both triangles at a ring
// vertex share the edge to the hub, and both at an outer vertex share the diagonal: one normal
// per vertex, 2n + 1. With only the diagonals smooth, each quad's pair is alone at the hub (n
// normals), the two triangles at a ring vertex meet across a hard edge (2 each), the pair at an
// outer vertex shares its diagonal (1 each): 4n.
TEST(HostileSceneNormals, HubQuadsShareNormalsAcrossSmoothEdgesOnly) {
    struct Row {
        int32_t quads;
        bool smooth;
        int32_t normals;
    } rows[] = {{8, true, 17}, {8, false, 32}, {5000, true, 10001}, {5000, false, 20000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.quads) + (row.smooth ? " smooth" : " hard"));
        const Loaded r = load(hub_mesh_world(row.quads, row.smooth, 0.0f));
        const auto meshes = r.all<CTvx_Mesh>();
        ASSERT_EQ(meshes.size(), 1u);
        const CTvx_Mesh& m = *meshes[0];
        ASSERT_EQ(m.GetNumTriangles(), 2 * row.quads);
        EXPECT_EQ(m.GetNumVertNorms(), row.normals);
        // Flat in z = 0 and wound the same way: every normal is the face normal.
        const CTvx_Vector f = m.GetFNorm()[0];
        EXPECT_NEAR(std::fabs(f.z), 1.0f, 1e-6f);
        for (int32_t s = 0; s < m.GetNumVertNorms(); ++s) {
            EXPECT_NEAR(m.GetVNorm()[s].x, 0.0f, 1e-6f);
            EXPECT_NEAR(m.GetVNorm()[s].z, f.z, 1e-6f);
        }
        // Corners on one vertex with one slot with smooth edges: the hub's corners share slot.
        if (row.smooth) {
            int32_t hub_slot = -1;
            bool shared = true;
            for (int32_t t = 0; t < m.GetNumTriangles(); ++t)
                for (int k = 0; k < 3; ++k)
                    if (m.GetIndex(m.GetTriangles()[t], CTvx_Mesh::kIdxVert + k) == 0) {
                        const int32_t s = m.GetIndex(m.GetTriangles()[t], CTvx_Mesh::kIdxNormal + k);
                        if (hub_slot < 0) hub_slot = s;
                        shared = shared && s == hub_slot;
                    }
            EXPECT_TRUE(shared);
        }
    }
}

// n copies of the quad (0, 1, 2, 3): triangles A_i = (0, 1, 2) and B_i = (2, 3, 0), only their
// diagonals smooth. An A's diagonal links to the B whose corner comes last in vertex 2's list,
// B_0; a B's to the A last in vertex 0's list, A_1. Round vertex 0, A_0, B_0 and A_1 form one
// group and the other 2n - 3 triangles one each; round vertex 2, the pairs (A_0, B_0) and
// (B_n-1, A_1) and 2n - 4 single ones; vertices 1 and 3 have n single triangles each:
// (2n - 2) + (2n - 2) + 2n = 6n - 4 normals for n >= 2.
TEST(HostileSceneNormals, FourVertexQuadsShareNormalsByTheRules) {
    for (int32_t n : {2, 3, 64}) {
        SCOPED_TRACE(n);
        const Loaded r = load(four_vertex_mesh_world(n));
        const auto meshes = r.all<CTvx_Mesh>();
        ASSERT_EQ(meshes.size(), 1u);
        const CTvx_Mesh& m = *meshes[0];
        ASSERT_EQ(m.GetNumTriangles(), 2 * n);
        EXPECT_EQ(m.GetNumVertNorms(), 6 * n - 4);
        for (int32_t s = 0; s < m.GetNumVertNorms(); ++s) EXPECT_NEAR(m.GetVNorm()[s].z, -1.0f, 1e-6f);
    }
}

}  // namespace
