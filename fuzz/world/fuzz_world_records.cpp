// Fuzz target of the scene-graph records of the interactivity block: the first byte picks "NSCN"
// (0), "TXHS" (1) or "SMBK" (2, the node's sub-motion ranges); the rest is the record's payload,
// read twice against a small fixed tree with two textures, each object then hung under the root.
// A whole-tree walk and the selections' own walks follow, every hotspot's alter ego is shown and
// hidden twice, and the tree is dumped to the null device.
#include "fuzz/support/FramedRecord.h"
#include "fuzz/support/FuzzTarget.h"

#include "scene/Object.h"
#include "scene/textures/TexCI24.h"
#include "nodes/Motion.h"
#include "world/nodes/Hotspot.h"
#include "nodes/Movable.h"
#include "world/nodes/NamedSelection.h"
#include "world/core/World.h"

#include <cstdio>
#include <vector>

namespace {

void count(SWnode*, void* n, void*) { ++*static_cast<uint64_t*>(n); }

// root: a(1) [a1(2)], b(3), movable "m"(5) with one motion, hotspot "h"(4) on "wall"
void build(SWworld& world) {
    SWnode* root = world.getrootnode();
    auto* a = new SWnode;
    a->setid(1);
    a->setname("a");
    a->add(root);
    auto* a1 = new SWnode;
    a1->setid(2);
    a1->add(a);
    auto* b = new SWnode;
    b->setid(3);
    b->add(root);
    auto* m = new SWmovable;
    m->setid(5);
    m->setname("m");
    auto* motion = new SWmotion();
    motion->settargetname("m");
    m->addmotion(motion);
    m->add(root);
    std::vector<uint32_t> texels(8 * 8, 0xFF102030u);
    world.getobj()->AddTexture(new CTvx_TexCI24("wall", 8, 8, texels.data()));
    world.getobj()->AddTexture(new CTvx_TexCI24("dot", 1, 1, texels.data()));
    auto* h = new SWhotspot;
    h->setid(4);
    h->settexname("wall");
    h->setpatchsize(3, 3);
    h->setrect(0.5f, 0.5f, 0.25f, 0.25f);
    h->SetAlterEgo(new CTvx_TexCI24("ego", 2, 2, texels.data()));
    h->SWnode::add(root);
}

template <class Read>
void read_record(const uint8_t* data, size_t size, Read&& read) {
    CTvx_FileBuffer buffer;
    tvxfuzz::frame_record(buffer, data, size);
    CTvx_HunkFile reader(&buffer, false);
    CTvx_HunkFile record(&reader);
    read(&record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const int kind = data[0] % 3;
    SWworld world;
    build(world);
    SWnode* root = world.getrootnode();
    for (int k = 0; k < 2; ++k) {
        if (kind == 0) {
            auto* s = new SWnamedselection;
            read_record(data + 1, size - 1, [&](CTvx_HunkFile* f) { s->Load(&world, f); });
            s->SWnode::add(root);
        } else if (kind == 1) {
            auto* h = new SWhotspot;
            read_record(data + 1, size - 1, [&](CTvx_HunkFile* f) { h->Load(f); });
            h->SWnode::add(root);
        } else {
            read_record(data + 1, size - 1, [&](CTvx_HunkFile* f) { root->LoadSubMotions(f); });
        }
    }
    uint64_t visits = 0;
    root->dispatch(count, &visits, nullptr);
    for (SWnode* n = root->getfirstchild(); n; n = n->getnextsibling()) {
        n->execute(count, &visits, nullptr);
        if (n->gettype() & tvx::nodes::kNodeHotspot) {
            auto* h = static_cast<SWhotspot*>(n);
            for (int round = 0; round < 2; ++round) {
                h->SetAlterEgoStatus(true);
                h->SetAlterEgoStatus(true);
                h->SetAlterEgoStatus(false);
                h->SetAlterEgoStatus(false);
            }
            h->testhit(0.6f, -0.4f);
            h->getnext(h->gettex());
        }
    }
    if (FILE* null = std::fopen("/dev/null", "w")) {
        root->dump(null, 0);
        std::fclose(null);
    }
    // What every stop does to the tree's properties.
    root->dispatch([](SWnode* n, void*, void*) { n->SWproperties2::reset(); }, nullptr, nullptr);
    return 0;
}
