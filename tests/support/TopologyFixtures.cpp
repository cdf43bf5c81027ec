// Hand-worked connectivity command lists.
#include "support/TopologyFixtures.h"

namespace tvxtest {

namespace {

// Wraps commands, kept in the order given, into a component. The number passed to add matches a
// vertex's count of neighbours: a tetrahedron is four adds of 3, an octahedron six of 4.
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
    // The repeat stands for four adds of 3, so both halves describe the same solid.
    TopoComponent c = of({C::add_repeat(3, 4), C::add(3), C::add(3), C::add(3), C::add(3)});
    return c;
}

TopoComponent branched() {
    return of({C::add(5), C::add(5), C::add(4), C::add(7), C::add(4), C::add(5), C::branch(1), C::add(3),
               C::add(3)});
}

TopoComponent tetrahedron_with_idle_bind() {
    return of({C::add(3), C::add(3), C::add(3), C::bind(0, 0), C::add(3)});
}

TopoComponent fan(int32_t spokes) {
    // Two rim adds plus spokes - 2 repeated ones make one per spoke; 4 spokes give sink_fan's
    // sequence. Spokes must be at least 2, as the count is unsigned.
    return of({C::add(spokes), C::add(4), C::add(4), C::add_repeat(4, uint32_t(spokes - 2)), C::sink(spokes)});
}

}  // namespace tvxtest
