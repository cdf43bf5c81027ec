// The mesh node with vertex frames.
#include "support/anim/VertexFixtures.h"

#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "world/core/World.h"

namespace tvxtest {

// Both callers and vertex_mesh get back the scene node, not the engine mesh. The engine mesh must
// exist first, because setmesh links the node to it, and vertex_mesh later fetches it back through
// that link.
SWmeshnode* mesh_node(SWworld& world, const char* name, std::span<const CTvx_Vector> rest) {
    auto* engine = new CTvx_MovableMesh();
    engine->SetVertices(rest.data(), int32_t(rest.size()));
    world.getobj()->AddNode(engine);
    auto* mesh = new SWmeshnode();
    mesh->setname(name);
    mesh->setmesh(engine);
    mesh->add(world.getrootnode());
    return mesh;
}

VertexMesh vertex_mesh(SWworld& world, const char* name, const std::vector<int32_t>& numbers) {
    VertexMesh v;
    const CTvx_Vector rest[4] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    v.mesh = mesh_node(world, name, rest);
    v.engine = static_cast<CTvx_MovableMesh*>(v.mesh->getenginemesh());
    v.store = new SWvertexanim();
    v.store->setnumvertices(4);
    // The key count stays 3 even when `numbers` names fewer stored frames. With {0, 2} the store
    // holds two frames, at y = 1 and y = 3, and the table tells which keys they are. An empty
    // `numbers` stores frames 0, 1 and 2 and leaves the table empty.
    v.store->setkeyframes(3);
    v.store->settarget(v.mesh);
    const size_t stored = numbers.empty() ? 3 : numbers.size();
    for (size_t j = 0; j < stored; ++j) {
        const int32_t f = numbers.empty() ? int32_t(j) : numbers[j];
        SWvertexanim::Frame frame(new CTvx_Vector[4]);
        for (int32_t i = 0; i < 4; ++i) frame[i] = CTvx_Vector(float(i), float(f + 1), 0.0f);
        v.store->getvlist()->push_back(std::move(frame));
    }
    *v.store->getframenumbers() = numbers;
    v.mesh->setvertexanim(v.store);
    return v;
}

}  // namespace tvxtest
