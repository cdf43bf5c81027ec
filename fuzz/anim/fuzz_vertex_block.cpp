// Fuzz target of the vertex expression block: the input is the block's body of vertex records,
// loaded into a world with a few mesh nodes ("A" of four vertices, "B" of one, "C" of seven);
// then a vertex play channel and a legacy play run on each mesh for 10 steps.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "anim/channels/MotionOldFashion.h"
#include "anim/channels/MotionVertexKeyframes.h"
#include "anim/blocks/VertExpBlock.h"
#include "fileformat/records/Records.h"
#include "interact/actions/ActionNodes.h"
#include "scene/mesh/MovableMesh.h"
#include "scene/Object.h"
#include "support/anim/VertexFixtures.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "world/core/World.h"
#include "anim/channels/MovableSync.h"

#include <memory>
#include <vector>

namespace {

SWmeshnode* add_mesh(SWworld& world, const char* name, int32_t n) {
    std::vector<CTvx_Vector> rest;
    for (int32_t i = 0; i < n; ++i) rest.push_back(CTvx_Vector(float(i), float(i % 2), 0.5f));
    return tvxtest::mesh_node(world, name, rest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    SWworld world;
    SWmeshnode* meshes[] = {add_mesh(world, "A", 4), add_mesh(world, "B", 1), add_mesh(world, "C", 7)};
    CTvx_VertExpBlock block;
    block.SetWorld(&world.animruntime());
    tvxfuzz::load_framed(&block, data, size, tvx::records::kVersion0300);

    SWplayactionnode play;
    play.endframe = -1;
    play.morphtime = 0.05;
    play.legacya = true;
    play.repeatcount = 3;
    std::vector<std::unique_ptr<CTvx_MotionVertexKeyframes>> channels;
    for (SWmeshnode* m : meshes) {
        if (!m->getvertexanim()) continue;
        auto* c = new CTvx_MotionVertexKeyframes();
        c->SetEndKeyframe(m->getvertexanim()->getkeyframes() + 2);
        c->SetTransictionTime(30.0f);
        c->SetLoop(true);
        c->SetVertexAnim(m->getvertexanim());
        c->SetMesh(m);
        c->Play();
        channels.emplace_back(c);
        if (CTvx_MotionOldFashion* legacy = tvx::anim::getoldfashioncontroller(m, &world.animruntime(), true)) legacy->StartPlayAction(&play);
    }
    CTvx_MotionChannels* running = world.getmotionchannels();
    for (int step = 0; step < 10; ++step) {
        const float t = 37.0f * float(step);
        for (auto& c : channels) c->SetTime(t);
        for (CTvx_MotionChannel* r = running->GetFirstMotion(); r; r = running->GetNextMotion(r)) r->SetTime(t);
    }
    return 0;
}
