// Test-only fixture of the trackball tests: a world of radius 2 (one mesh 4 units tall) and a
// trackball playing on its own clock, at 250 ms.
#pragma once

#include "anim/channels/MotionTrackball.h"
#include "scene/mesh/MovableMesh.h"
#include "support/render/EngineTablesFixture.h"
#include "nodes/MeshNode.h"
#include "world/core/World.h"

#include <memory>

namespace tvxtest {

class TrackballWorld : public EngineTablesTest {
protected:
    void SetUp() override {
        mesh = std::make_unique<CTvx_MovableMesh>();
        CTvx_Vector verts[2] = {{0, 0, 0}, {0, 4, 0}};
        mesh->SetVertices(verts, 2);
        auto* node = new SWmeshnode();
        node->setmesh(mesh.get());
        node->add(world.getrootnode());
        t.Play();
        t.SetTime(1000.0f);
        t.SetTime(1250.0f);
    }

    std::unique_ptr<CTvx_MovableMesh> mesh;
    SWworld world;
    CTvx_MotionTrackball t;
};

}  // namespace tvxtest
