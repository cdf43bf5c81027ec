// Hand-worked connectivity command lists.
#include "support/geomdecode/TopologyFixtures.h"

namespace tvxtest {

namespace {

TopoComponent of(std::initializer_list<TopoCommand> commands) {
    TopoComponent c;
    c.commands = commands;
    return c;
}

using C = TopoCommand;

}  // namespace

TopoComponent tetrahedron() { return of({C::add(3), C::add(3), C::add(3), C::add(3)}); }

TopoComponent octahedron() { return of({C::add(4), C::add(4), C::add(4), C::add(4), C::add(4), C::add(4)}); }

TopoComponent sink_fan() { return of({C::add(4), C::add(4), C::add(4), C::add(4), C::add(4), C::sink(4)}); }

TopoComponent open_quad() {
    TopoComponent c = of({C::add(4), C::add(3), C::add(4), C::add(3), C::sink(4)});
    c.classes = {2, 2};
    return c;
}

TopoComponent two_tetrahedra() {
    TopoComponent c = of({C::add_repeat(3, 4), C::add(3), C::add(3), C::add(3), C::add(3)});
    return c;
}

TopoComponent branched() {
    return of({C::add(5), C::add(5), C::add(4), C::add(7), C::add(4), C::add(5), C::branch(1), C::add(3),
               C::add(3)});
}

TopoComponent torus() {
    // Vertex (i, j), i and j mod 3, has the neighbours (i, j) + (1, 0), (1, 1), (0, 1), (-1, 0),
    // (-1, -1), (0, -1) in this cyclic order; the triangles are (i, j), (i + 1, j), (i + 1, j + 1)
    // and (i, j), (i + 1, j + 1), (i, j + 1). Creation order: A (0, 0), B (1, 0), C (1, 1),
    // D (0, 1), E (2, 0), F (2, 2), G (0, 2), H (1, 2), I (2, 1). Each ADD at focus X takes X's
    // next neighbour after the previous entry.
    // - A, B, C start the list; D, E, F, G fill A, which is cut (joining G and B): list B C D E F G
    //   with focus B, three free slots each.
    // - H fills B's slot 2; B's slot 3 is E, already on the list. BRANCH: Q starts at D (free 3),
    //   offset 4 = 3 + 1 puts B in E's slot 1 + 1 (E keeps slot 1 for I before it). The current
    //   list is B C D E (B and E one free slot each); the new list B E F G H loses B and E at once
    //   (joining H to E, then H to F) and is left as F G H, focus F, two free slots each.
    // - I fills B (slot 4) and E (slot 1): B is cut (joining I and C), then E (joining D and I):
    //   the current list is C D I, focus C, two free slots each; the rest is the tube between it
    //   and F G H.
    // - BIND list 1 (F G H, the list after the first of the chain), offset 0: C's slot 2 takes F,
    //   F's slot 2 takes C. The joined list C D I C' F' G H F is cut down (C', F', F, C, I) to
    //   D G H, which is finished.
    return of({C::add_repeat(6, 8), C::branch(4), C::add(6), C::bind(1, 0)});
}

TopoComponent tetrahedron_with_idle_bind() {
    return of({C::add(3), C::add(3), C::add(3), C::bind(0, 0), C::add(3)});
}

TopoComponent fan(int32_t spokes) {
    return of({C::add(spokes), C::add(4), C::add(4), C::add_repeat(4, uint32_t(spokes - 2)), C::sink(spokes)});
}

}  // namespace tvxtest
