// The test speech face.
#include "support/world/SpeechFace.h"

#include "fileformat/math/Vector.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/anim/VertexFixtures.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/core/World.h"

namespace tvxtest {

namespace {

// Builds one morph target and hands it to the engine mesh's target list; this function keeps no
// pointer to it. SetVertices comes before the loop because the loop writes through the slots that
// GetMorphVertex returns, one for each entry of `vertices`.
void add_target(CTvx_MovableMesh* engine, const char* name, const std::vector<CTvx_MorphVertex>& vertices) {
    auto* target = new CTvx_MorphTarget();
    target->SetName(name);
    target->SetVertices(int32_t(vertices.size()));
    for (size_t i = 0; i < vertices.size(); ++i) *target->GetMorphVertex(int32_t(i)) = vertices[i];
    engine->GetMorphTargets().add(target);
}

SWmovable* plain_node(SWworld& world, const char* name, int32_t id) {
    auto* n = new SWmovable();
    n->setname(name);
    n->setid(id);
    n->add(world.getrootnode());
    return n;
}

}  // namespace

SpeechFace speech_face(SWworld& world, bool skin, std::optional<int32_t> extra_index) {
    CTvx_Vector rest[kFaceVertices];
    // Vertex i rests at x = i on the x axis, so vertex 4 rests at (4, 0, 0).
    for (int32_t i = 0; i < kFaceVertices; ++i) rest[i] = CTvx_Vector(float(i), 0.0f, 0.0f);
    SpeechFace f;
    f.mesh = mesh_node(world, "face", rest);
    f.engine = static_cast<CTvx_MovableMesh*>(f.mesh->getenginemesh());
    f.engine->CreateBoundBox();
    // An entry is the vertex index followed by the position it moves to, not an offset. The x
    // values therefore repeat the rest x: vertex 1 stays at x = 1 while y goes from 0 to 4.
    std::vector<CTvx_MorphVertex> eat = {{0, 0.0f, 2.0f, 0.0f}, {1, 1.0f, 4.0f, 0.0f}};
    // The index goes in without a range check, so 6 or more names a vertex that the mesh does not
    // have.
    if (extra_index) eat.push_back({*extra_index, 9.0f, 9.0f, 9.0f});
    add_target(f.engine, "Phoneme_Eat", eat);
    add_target(f.engine, "Viseme_Blink_L", {{1, 1.0f, 0.0f, 6.0f}, {2, 2.0f, 0.0f, -2.0f}});
    f.bone = plain_node(world, "bone", kFaceBoneId);
    f.head = plain_node(world, "head", 3);
    if (skin) {
        auto* s = new CTvx_Skin(kFaceVertices);
        // The skin refers to the bone by its id, so kFaceBoneId must stay the id given to `f.bone`
        // above. Vertices 0, 1, 2 and 5 get no entry.
        for (int32_t v : {3, 4}) {
            auto* info = new CTvx_SkinInfo();
            info->bone = kFaceBoneId;
            info->weight = 1.0f;
            info->single = 1;
            s->AddSkinInfo(v, info);
        }
        f.engine->SetSkin(s);
    }
    return f;
}

}  // namespace tvxtest
