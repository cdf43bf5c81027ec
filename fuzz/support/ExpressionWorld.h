// The small world both expression fuzz targets run in: three nodes and two sounds (one named like a
// node), each with a property of every kind, so that names resolve to every kind of operand.
#pragma once

#include "media/Sound.h"
#include "nodes/Node.h"
#include "world/core/World.h"

#include <memory>

namespace tvxfuzz {

inline void fill_properties(SWproperties2& owner, int32_t handle_base) {
    const int32_t kinds[] = {1, 2, 4, 8, 16, 32, 64};
    const char* names[] = {"s", "i", "b", "f", "v", "q", "m"};
    for (int k = 0; k < 7; ++k) {
        auto* p = new SWproperty2(kinds[k]);
        p->setname(names[k]);
        p->setinitialvalue(int32_t(k + 2));
        p->sethandle(uint32_t(handle_base + k));
        owner.add(&p);
    }
}

// Node handles start at 100 + 10 * (first letter), sound handles at 2000 + 10 * (first letter):
// the seeds name destinations by these handles.
inline void populate_expression_world(SWworld& world) {
    for (const char* name : {"A", "B", "Box"}) {
        auto* n = new SWnode();
        n->setname(name);
        n->add(world.getrootnode());
        fill_properties(*n, 100 + 10 * name[0]);
    }
    for (const char* name : {"Bell", "Box"}) {
        auto* s = new CTvx_Sound(name);
        fill_properties(*s, 2000 + 10 * name[0]);
        world.getsounds()->Add(s);
    }
}

// Solves `e` and stores the result in its destination, as a running world does.
inline void solve_into(SWworld& world, SWexpression* e) {
    std::unique_ptr<SWproperty2> r(world.solveexpression(e));
    if (e) e->storedest(r.get());
}

}  // namespace tvxfuzz
