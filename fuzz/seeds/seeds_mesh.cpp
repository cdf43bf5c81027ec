// Seed corpus of the mesh records, written by the test world writer: each generation's record
// with its sub-records, compressed payloads, and compressed geometry in the plain-array form the
// fuzz target's stand-in decoder reads.
#include "fuzz/seeds/Seeds.h"
#include "support/geomdecode/GeomFullStreams.h"
#include "support/scene/MeshRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// The first byte of an input: generation (0 "0300", 1 "0200", 2 "0100") plus 3 for the stand-in
// decoder.
Bytes input(int generation, bool plain_decoder, const Bytes& payload) {
    return tvxseeds::joined({uint8_t(generation + (plain_decoder ? 3 : 0))}, payload);
}

const std::vector<Vec3> kCubeCorners = {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, -1}, {-1, 1, 1},
                                        {1, -1, -1},  {1, -1, 1},  {1, 1, -1},  {1, 1, 1}};
const std::vector<int32_t> kCubeQuads = {7, 6, 4, 5, 7, 3, 2, 6, 7, 5, 1, 3, 0, 2, 3, 1, 0, 1, 5, 4, 0, 4, 6, 2};

Bytes floats(const std::vector<float>& v) {
    ByteWriter w;
    for (float f : v) w.f32(f);
    return w.take();
}

Bytes ints(const std::vector<int32_t>& v) {
    ByteWriter w;
    for (int32_t i : v) w.i32(i);
    return w.take();
}

}  // namespace

TVX_SEEDS(mesh) {
    // Generation 3: the cube as six quads with uv ids, materials and edge words, under each
    // compressor.
    MrawFields raw;
    raw.has_uv = 1;
    raw.corner_counts = std::vector<int8_t>(6, 4);
    raw.vertex_ids = kCubeQuads;
    raw.uv_ids = std::vector<int32_t>(24, 0);
    for (size_t i = 0; i < 24; ++i) raw.uv_ids[i] = int32_t(i % 4);
    raw.verts = kCubeCorners;
    raw.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int compressor = 0; compressor < 4; ++compressor) {
        const Bytes hunks[] = {hunk("NODE", node_record("cube", kIdentity16, 0)),
                               hunk("BBOX", box_payload({-1, 1, -1, 1, -1, 1})),
                               hunk("MRAW", mraw_payload(raw, compressor)),
                               hunk("MMAT", mmat_payload(std::vector<uint32_t>{0, 1, 7, 0, 1, 7}, compressor)),
                               hunk("MSMO", msmo_payload(std::vector<uint32_t>(6, 0xF), compressor))};
        add(input(0, false, mesh3_record(0, hunks)));
    }
    // Compressed geometry in the stand-in's form: positions, corners with -1 after each polygon,
    // texture coordinates and their ids.
    std::vector<float> coords;
    for (const Vec3& c : kCubeCorners) coords.insert(coords.end(), c.begin(), c.end());
    std::vector<int32_t> corners;
    for (size_t q = 0; q < 6; ++q) {
        corners.insert(corners.end(), kCubeQuads.begin() + long(4 * q), kCubeQuads.begin() + long(4 * q + 4));
        corners.push_back(-1);
    }
    std::vector<int32_t> tex_ids;
    for (int32_t c : corners) tex_ids.push_back(c < 0 ? -1 : c % 4);
    const McpsBlock blocks[] = {{vcbin_stream(1, floats(coords)), {}},
                                {vcbin_stream(2, ints(corners)), {}},
                                {vcbin_stream(5, floats({0, 0, 1, 0, 1, 1, 0, 1})), {}},
                                {vcbin_stream(6, ints(tex_ids)), {}}};
    const Bytes mcps[] = {hunk("MCPS", mcps_payload(blocks)),
                          hunk("MMAT", mmat_payload(std::vector<uint32_t>{7, 7, 1, 1, 0, 0}))};
    add(input(0, true, mesh3_record(0, mcps)));
    add(input(0, false, mesh3_record(0, mcps)));

    // Real streams for the real decoder: generated meshes with texture coordinates per position
    // and through their index stream.
    for (uint32_t seed = 1, made = 0; seed < 40 && made < 4; ++seed) {
        FullStreamOptions o;
        o.mesh.vertices = 20 + int32_t(seed % 3) * 15;
        o.mesh.sink_chance = seed % 2 ? 0.1 : 0.0;
        o.indexed_texcoords = made % 2 == 1;
        const std::optional<FullStreams> f = full_streams(seed, o);
        if (!f) continue;
        ++made;
        const McpsBlock real[] = {{*f->slots[0], {}},
                                  {*f->slots[1], {}},
                                  {*f->slots[4], {}},
                                  {f->slots[5] ? *f->slots[5] : Bytes{}, {}}};
        const Bytes hunks[] = {hunk("MCPS", mcps_payload(real))};
        add(input(0, false, mesh3_record(0, hunks)));
    }

    // Generation 2: packed ids, polygon groups of two materials, vertices and coordinates.
    std::vector<uint32_t> ids(kCubeQuads.begin(), kCubeQuads.end());
    ids.push_back(300);  // a spare two-byte id that no polygon reaches
    std::vector<uint32_t> uv_ids(25, 1);
    PgonGroup quads;
    quads.corners = 4;
    quads.material_id = 7;
    quads.edge_bytes = std::vector<Bytes>(6, Bytes{0x0F});
    const PgonGroup groups[] = {quads};
    const std::vector<Vec2> uvs = {{0, 0}, {1, 1}};
    const Bytes gen2[] = {hunk("VIDX", packed_list(ids)), hunk("UVI1", packed_list(uv_ids)),
                          hunk("PGON", pgon_payload(groups)), hunk("VERT", vert_payload(kCubeCorners)),
                          hunk("VTUV", vtuv_payload(uvs)), hunk("NODE", node_record("two", kIdentity16, 0))};
    add(input(1, false, mesh2_record(2, 25, 0, 6, gen2)));

    // Generation 1: two chunks (one with uv ids), a nested child mesh.
    PchkFields quads1;
    quads1.material_id = 1;
    quads1.polygons = 6;
    quads1.corners = 4;
    quads1.ids = kCubeQuads;
    quads1.edge_words = std::vector<uint32_t>(6, 0b1011);
    PchkFields tri_uv;
    tri_uv.polygons = 1;
    tri_uv.flags = 1;
    tri_uv.ids = {0, 0, 1, 1, 2, 1};
    tri_uv.edge_words = {7};
    const Bytes child = hunk("MESH", mesh1_record("child", kIdentity16, {}, 0, {}));
    const Bytes gen1[] = {hunk("VERT", vert_payload(kCubeCorners)), hunk("VTUV", vtuv_payload(uvs)),
                          hunk("PCHK", pchk_payload(quads1)), hunk("PCHK", pchk_payload(tri_uv)), child};
    add(input(2, false, mesh1_record("one", kIdentity16, {-1, 1, -1, 1, -1, 1}, 1, gen1)));
}
