// Fuzz target of the interactivity block: the input is an "SMTN" payload, read into a world
// with a small fixed scene (a movable node "m" holding a mesh node "n", after a download began)
// whose resource files go to a private folder. The world is destroyed after each input, which
// removes the files it wrote; lookups by handle and name run over what was loaded first.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/LoadWorld.h"
#include "fuzz/support/MemoryLimits.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/Object.h"
#include "nodes/MeshNode.h"
#include "nodes/Movable.h"
#include "world/resources/Resources.h"

namespace {

constexpr size_t kMaxInput = 256 * 1024;

void build(SWworld& world) {
    auto* m = new SWmovable;
    m->setid(1);
    m->setname("m");
    m->add(world.getrootnode());
    auto* n = new SWmeshnode;
    n->setid(2);
    n->setname("n");
    n->add(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    std::unique_ptr<SWworld> world = tvxfuzz::fresh_world();
    build(*world);
    world->begindownload(tvx::fourcc("0940"));
    auto* block = static_cast<CTvx_Container*>(GlobalPersistenceBase.ManufactureInstance(tvx::fourcc("SMTN")));
    if (!block) return 0;
    world->getobj()->AddChild(block);
    tvxfuzz::load_framed(block, data, size, tvx::fourcc("0940"));
    for (SWresource* r = world->getresources()->getfirst(); r; r = r->getnext()) {
        unsigned char piece[64];
        if (r->getcontentsize() <= sizeof piece) r->getcontent(piece);
        world->getresources()->get(r->getname());
    }
    world->getpropertyfromhandle(7);
    world->findjavaclass_nopath("A.class");
    tvxfuzz::end_world(world);
    return 0;
}
