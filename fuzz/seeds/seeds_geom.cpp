// Seed corpora of the geometry decoder's block and connectivity targets, written by the test
// stream writers.
#include "fuzz/support/GeomStreamSet.h"
#include "fuzz/seeds/Seeds.h"
#include "support/geomdecode/GeomFullStreams.h"
#include "support/geomdecode/GeomStreams.h"
#include "support/geomdecode/TopologyFixtures.h"
#include "support/geomdecode/TopologyGenerator.h"

namespace {

using tvxtest::BitWriter;
using tvxtest::Bytes;

// The blocks target's header, then the block's bits.
Bytes block_seed(int kind, uint32_t n, uint8_t width, const Bytes& kinds, const BitWriter& body) {
    // The count goes out as two bytes, low one first, so n = 300 would be written as 0x2C, 0x01.
    // Bits of n above the sixteenth are dropped by the casts. The counts below are typed by hand
    // next to the value lists and nothing compares the two, so a changed list needs its count
    // changed as well.
    Bytes out = {uint8_t(kind), uint8_t(n), uint8_t(n >> 8), width};
    out.insert(out.end(), kinds.begin(), kinds.end());
    const Bytes b = body.bytes();
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

}  // namespace

TVX_SEEDS(geom_blocks) {
    {
        BitWriter w;
        write_huffman_block(w, tvxtest::coded_block({5, -3, 7, 7, 0, 12}));
        add(block_seed(0, 6, 0, {0}, w));
    }
    {
        tvxtest::HuffmanBlock b;
        for (int32_t v : {1, 1, 2, 3, 3, 3, 9, 40}) b.entries.push_back({v, false, 0});
        // Three numbers here belong together: this entry has index 2, the kinds byte passed below
        // is 0x04 (just bit 2 set), and the width passed below is 4, the same as this entry's last
        // member.
        b.entries[2] = {11, true, 4};
        // The lengths 2, 1 and 3 with the escape's 3 fill a prefix code exactly: 1/4 + 1/2 + 1/8 +
        // 1/8 = 1. A changed length has to be balanced by another to keep that sum.
        b.lengths = {{1, 2}, {3, 1}, {2, 3}};
        b.escape_length = 3;
        BitWriter w;
        write_huffman_block(w, b);
        add(block_seed(0, 8, 4, {0x04}, w));
    }
    {
        BitWriter w;
        write_zero_run_block(w, tvxtest::zero_run_pack({4, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0}, 99));
        add(block_seed(1, 11, 0, {}, w));
    }
    {
        BitWriter w;
        write_rle_bits(w, tvxtest::rle_bits({1, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1}));
        add(block_seed(2, 13, 0, {}, w));
    }
    {
        BitWriter w;
        write_rle_ints(w, tvxtest::rle_ints({3, 3, 3, 7, 1, 2, 0, 0, 0, 0}, 5));
        add(block_seed(3, 10, 0, {}, w));
    }
}

TVX_SEEDS(geom_connectivity) {
    using namespace tvxtest;
    for (const TopoComponent& c : {tetrahedron(), octahedron(), sink_fan(), open_quad(), two_tetrahedra(), branched(),
                                   tetrahedron_with_idle_bind()}) {
        TopoStream s;
        s.components = {c};
        add(connectivity_stream(s));
    }
    TopoStream two;
    two.components = {tetrahedron(), open_quad()};
    two.components[0].copies = {3, 1};
    add(connectivity_stream(two));
    TopoStream canonical;
    canonical.components = {octahedron()};
    // The smallest complete code with an escape: two codes of one bit each, 1/2 + 1/2 = 1.
    canonical.table.lengths = {{8, 1}};
    canonical.table.escape_length = 1;
    add(connectivity_stream(canonical));
    // Random valid meshes with polygons, hints and dummies.
    for (uint32_t seed = 1, made = 0; made < 4 && seed < 100; ++seed) {
        GeneratorOptions o;
        // The size follows the meshes made so far and not the seed, giving 30, 50, 70 and 90. When
        // a seed yields no mesh, the next seed is tried at the same size.
        o.vertices = 30 + 20 * int32_t(made);
        o.sink_chance = 0.05;
        o.merge_chance = 0.5;
        const std::optional<GeneratedMesh> m = generate_mesh(seed, o);
        if (!m) continue;
        TopoStream g;
        g.components = {m->component};
        add(connectivity_stream(g));
        ++made;
    }
}

TVX_SEEDS(geom_full) {
    using namespace tvxtest;
    // Generated meshes with every attribute, per position and through index streams.
    uint32_t made = 0;
    for (uint32_t seed = 1; seed < 60 && made < 8; ++seed) {
        FullStreamOptions o;
        // The size cycles with the seed through 22, 32, 42 and 12, so here a seed without a mesh
        // does skip a size.
        o.mesh.vertices = 12 + int32_t(seed % 4) * 10;
        o.mesh.sink_chance = seed % 3 ? 0.08 : 0.0;
        // These switches follow made, so a failed seed uses up no combination. Counting from 0,
        // the indexed streams are: all three, normals, colors, texcoords, colors and normals,
        // normals, colors and texcoords, none. Number 5 has its colors switched off, which sets it
        // apart from number 1.
        o.indexed_colors = made % 2 == 0;
        o.indexed_normals = made % 4 < 2;
        o.indexed_texcoords = made % 3 == 0;
        o.colors = made != 5;
        const std::optional<FullStreams> f = full_streams(seed, o);
        if (!f) continue;
        ++made;
        // The list has one place per slot from the start, and a slot without a stream stays an
        // empty entry. Leaving it out instead would move the later streams into the wrong slots.
        std::vector<Bytes> streams(tvxfuzz::kGeomStreamSlots);
        for (size_t i = 0; i < streams.size(); ++i)
            if (f->slots[i]) streams[i] = *f->slots[i];
        add(tvxfuzz::join_streams(streams));
    }
}
