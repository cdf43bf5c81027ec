// Seed corpus of the scene-graph records of the interactivity block, written by the test world
// writer: named selections over the fixed tree, hotspots with and without alter egos, and named
// key ranges for the tree's movable node.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/MeshRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/anim/SubMotionRecords.h"

namespace {

using namespace tvxtest;

// The first byte: 0 "NSCN", 1 "TXHS", 2 "SMBK".
Bytes input(uint8_t kind, const Bytes& payload) {
    return tvxseeds::joined({kind}, payload);
}

}  // namespace

TVX_SEEDS(world_records) {
    const int32_t some[] = {1, 3, 4};
    const int32_t with_root[] = {-1, 2, 7, 2};
    add(input(0, nscn_payload("group", 10, some)));
    add(input(0, nscn_payload("loop", 10, with_root)));
    add(input(0, nscn_payload("short", 11, some, 100)));
    const uint32_t ego[6] = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x000000};
    TxhbFields inside{"wall", "spot", 20, 0.25f, 0.25f, 0.5f, 0.5f, 3, 2};
    TxhbFields outside{"wall", "edge", 21, 0.875f, -0.25f, 0.1f, 0.1f, 6, 6};
    add(input(1, txhs_payload({txhb_hunk(inside), ci24_hunk("ego", 3, 2, ego)})));
    add(input(1, txhs_payload({ci24_hunk("ego", 3, 2, ego), txhb_hunk(outside), hunk("XTRA", Bytes{0})})));
    add(input(1, txhs_payload({txhb_hunk(TxhbFields{"dot", "none", 22})}, false)));
    add(input(2, Bytes{}));
    const SubMotionEntry ranges[] = {
        {"m", {{1, "walk", 0, 10}, {2, "run", 11, 20}}},
        {"RootNode", {{3, "dropped", 0, 1}}},
        {"nobody", {{4, "lost", 0, 1}}},
    };
    add(input(2, smbk_payload(ranges)));
    add(input(2, smbk_payload(ranges, 1000000)));
    const SubMotionEntry lying[] = {{"m", {{1, "walk", 0, 10}}, 1 << 30}};
    add(input(2, smbk_payload(lying)));
}
