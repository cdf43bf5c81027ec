// Hand-worked connectivity command lists: small closed and open meshes whose rings, triangles,
// corner ids and polygons the tests work out by hand from the decoding rules.
#pragma once

#include "support/geomdecode/GeomStreams.h"

namespace tvxtest {

// Four ADDs of degree 3: a closed tetrahedron.
TopoComponent tetrahedron();
// Six ADDs of degree 4: a closed octahedron.
TopoComponent octahedron();
// The octahedron with its last vertex a SINK: a fan of four triangles round the first vertex,
// its boundary closed by the dummy.
TopoComponent sink_fan();
// A quad A, B, C, D split into the class-2 triangles (A, B, C) and (A, C, D), its boundary closed
// by a SINK.
TopoComponent open_quad();
// Two tetrahedra, one after the other, in one component.
TopoComponent two_tetrahedra();
// Eight vertices round a fan whose boundary is split by a BRANCH (offset 1) into two holes,
// each then filled by one vertex of degree 3.
TopoComponent branched();
// The 3 x 3 grid torus (nine vertices of degree 6, eighteen triangles): a BRANCH splits the
// boundary round the first vertex's star, and a BIND joins the two lists again across the handle.
TopoComponent torus();
// The tetrahedron with a BIND naming the current list before its fourth vertex: it writes
// nothing, and only the cut-off runs.
TopoComponent tetrahedron_with_idle_bind();

// A fan of `spokes` triangles round vertex A (degree `spokes`), its rim of degree-4 vertices
// closed by a SINK: A, then B and C, then the other rim vertices in one repeated ADD.
TopoComponent fan(int32_t spokes);

}  // namespace tvxtest
