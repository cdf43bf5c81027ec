// Test-only world for motion expression blocks.
#include "support/anim/MotionBlockWorld.h"

#include "nodes/Motion.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/MemoryReader.h"
#include "scene/Object.h"

namespace tvxtest {

MotionBlockWorld::MotionBlockWorld(int32_t anim_version) {
    AheaFields f;
    f.ahsb = AheaFields::Ahsb{anim_version, -1, kIdentity16};
    // The version reaches the world by way of a real header payload and its Load, so blocks see it
    // as they would from a file.
    MemoryReader r(ahea_payload(f));
    header.Load(&r.hunk);
    world.setanimationheader(&header);
}

SWmeshnode* MotionBlockWorld::add_node(int32_t id, const char* name, int32_t keyframes, bool first_motion) {
    auto engine = std::make_unique<CTvx_MovableMesh>();
    engine->setkeyframes(keyframes);
    auto* node = new SWmeshnode();
    // The node gets a raw pointer while `engines` takes ownership below. Moving the unique_ptr, or
    // growing the vector, leaves the mesh at the same address.
    node->setmesh(engine.get());
    node->setid(id);
    node->setname(name);
    node->add(world.getrootnode());
    if (first_motion) {
        auto* m = new SWmotion();
        m->settargetname(name);
        node->addmotion(m);
    }
    engines.push_back(std::move(engine));
    return node;
}

CTvx_MotExpBlock* MotionBlockWorld::load(const Bytes& payload, bool* answer, int64_t frame_limit) {
    auto* c = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("MEBK")));
    auto* block = dynamic_cast<CTvx_MotExpBlock*>(c);
    // On this early return `answer` is left unwritten, so a caller must test the block first.
    if (!block) return nullptr;
    // A limit of 0 or less leaves the block's own limit in place.
    if (frame_limit > 0) block->SetFrameLimit(frame_limit);
    // Attached before Load, because the block gets its world through this link.
    world.getobj()->AddChild(block);
    SizedRecord r(payload);
    const bool ok = block->Load(&r.record);
    if (answer) *answer = ok;
    // A failed Load still returns the attached block; only `answer` tells the failure.
    return block;
}

}  // namespace tvxtest
