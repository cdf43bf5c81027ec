// Seed corpus of the twin-bound records, written by the test world writer: movable meshes in both
// layouts with codec, skin and morph sub-records, clones, dummies, bones and cameras.
#include "fuzz/seeds/Seeds.h"
#include "support/nodes/MovableRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// The first byte: kind (0 "MMES", 1 "DMMY", 2 "BNEY", 3 "CMRA") plus 4 for version "0501".
Bytes input(int kind, bool v501, const Bytes& payload) {
    return tvxseeds::joined({uint8_t(kind + (v501 ? 4 : 0))}, payload);
}

Bytes quad_body() {
    MrawFields m;
    m.has_uv = 1;
    // One face of four corners, so vertex_ids and uv_ids carry four entries each, and those index
    // the four points and four uv pairs below. Change them together.
    m.corner_counts = {4};
    m.vertex_ids = {0, 1, 2, 3};
    m.uv_ids = {0, 1, 2, 3};
    m.verts = {Vec3{0, 0, -0.5f}, Vec3{0.2f, 0, -0.5f}, Vec3{0.2f, 0.2f, -0.5f}, Vec3{0, 0.2f, -0.5f}};
    m.uvs = {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}};
    const Bytes hunks[] = {hunk("MRAW", mraw_payload(m))};
    return mesh3_record(0, hunks);
}

}  // namespace

TVX_SEEDS(twin) {
    const Bytes node = node_record("n", kIdentity16, 0);
    add(input(0, false, mmes_old_payload(3, 2, quad_body())));
    // Four entries, as many as the quad has vertices: one split 0.5 and 0.5 between 1 and 2, an
    // empty list beside a 4, one giving 3 the full 1.0, and one left empty.
    const SkinVertex sv[] = {{{{1, 0.5f}, {2, 0.5f}}}, {{}, 4}, {{{3, 1.0f}}}, {{}}};
    // The leading numbers 0 and 3 lie within the quad's vertex ids 0 to 3, while 7 lies past them.
    const MorphVertexFields mv[] = {{0, 1, 1, 1}, {3, 0, 0, 0}, {7, 2, 2, 2}};
    const Bytes targets[] = {mmmp(1, "smile", mv), mmmp(2, "", {})};
    const Bytes full[] = {hunk("NODE", node), umes(3, 2, quad_body()), hunk("BBOX", box_payload({0, 1, 0, 1, 0, 1})),
                          skin(0, sv), skin(1, sv), mmms(targets), hunk("XXXX", Bytes{1, 2, 3})};
    add(input(0, true, mmes_payload(full)));
    const Bytes imesh[] = {imes(4, 0, quad_body()), skin(3, sv), skin(5, sv)};
    add(input(0, true, mmes_payload(imesh)));
    const Bytes clone[] = {cmes(5, 0, node, 1), mmms(targets)};
    add(input(0, true, mmes_payload(clone)));
    // The first and last arguments are both 1 here, where the clone above has 5 and 1.
    const Bytes self_clone[] = {cmes(1, 0, node, 1)};
    add(input(0, true, mmes_payload(self_clone)));
    // Two kinds in two versions give the first bytes 1, 5, 2 and 6, each with two payloads, so
    // eight inputs.
    for (int kind : {1, 2})
        for (bool v : {false, true}) {
            add(input(kind, v, movable_node_payload(node, movable_record(7, 1))));
            add(input(kind, v, movable_node_payload(node_record("11Fof80Ekdsihlr19", kIdentity16, 1), std::nullopt)));
        }
    add(input(3, false, cmra_old_payload(2, 0, "old", kIdentity16)));
    for (float fov : {0.5f, 1.2f, 2.0f, 3.5f})
        add(input(3, true, cmra_payload(node, movable_record(2, 0), fov)));
    add(input(3, true, cmra_payload(std::nullopt, movable_record(9, 0), std::nullopt)));
}
