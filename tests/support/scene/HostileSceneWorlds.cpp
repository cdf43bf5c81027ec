// Test-only hostile scene worlds. Large zero-filled or repeating payloads are RLE8-coded piece
// by piece as they are written, so that no fixture holds its decoded bytes at once.
#include "support/scene/HostileSceneWorlds.h"

#include "fileformat/io/Bytes.h"
#include "scene/Limits.h"
#include "support/fileformat/Encoders.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/ParticleRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/SpriteRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/world/TooltipRecords.h"
#include "support/fileformat/WorldFile.h"

#include <cmath>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tvxtest {

namespace {

// Builds complete world files in memory whose decoded content is far larger than their stored
// bytes. Each builder wraps payloads in Records, adds them to a RecordList and hands the list to
// finish, which closes it and writes the file. Tooltip and sprite payloads go through Rle8Pieces,
// and since nested sizes stand before the contents they cover, those builders work out every size
// before writing the first byte. Mesh payloads rely on compressor 3 inside their own hunks
// instead. hostile_scene_fixtures calls the builders with the sizes the report uses.
constexpr const char* kSceneVersion = "0500";
constexpr const char* kBlockVersion = "0300";

// An RLE8 stream written piece by piece with one escape byte, LZ-coded at the end: what
// compression 3 makes of the concatenated pieces.
class Rle8Pieces {
public:
    // The stream starts with its escape byte, written once here; each later piece must be coded
    // with the same one.
    explicit Rle8Pieces(uint8_t escape = 0xA5) : escape_(escape) { out_.push_back(escape); }
    void bytes(std::span<const uint8_t> piece) {
        // rle8_encode puts the escape byte in front of its result, so the copy below skips one
        // byte; otherwise a stray escape would stand between two pieces. A run that spans two
        // pieces simply becomes two runs.
        const Bytes coded = rle8_encode(piece, escape_);
        out_.insert(out_.end(), coded.begin() + 1, coded.end());
    }
    // n zero bytes: runs of 260, then the rest as one run or as literals.
    void zeros(uint64_t n) {
        // A run is the escape, its length minus 5, and the value, so 255 stands for 260 bytes. For
        // n = 1000, three runs of 260 leave 220, written with length byte 215.
        for (; n >= 260; n -= 260) out_.insert(out_.end(), {escape_, 255, 0});
        // Six zeros are the shortest run written, with length byte 1. Fewer go out as plain bytes,
        // which works only while the escape itself is not 0.
        if (n >= 6)
            out_.insert(out_.end(), {escape_, uint8_t(n - 5), 0});
        else
            out_.insert(out_.end(), size_t(n), uint8_t(0));
    }
    Bytes lz() const { return lz_encode(out_); }

private:
    uint8_t escape_;
    Bytes out_;
};

// The bytes are coded already, so they go into `stored` with the matching compression number, and
// `payload` stays empty.
Record stored_record(const char (&tag)[5], int32_t parent, const Rle8Pieces& pieces) {
    Record r;
    r.tag = tvx::fourcc(tag);
    r.parent = parent;
    r.compression = 3;
    r.stored = pieces.lz();
    return r;
}

Record record(const char (&tag)[5], int32_t parent, Bytes payload) {
    Record r;
    r.tag = tvx::fourcc(tag);
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

// The size is cut to 32 bits, so callers that add up 64-bit sizes must keep each one below 2^32.
Bytes tag_and_size(const char (&tag)[5], uint64_t size) {
    ByteWriter w;
    w.tag(tag).u32(uint32_t(size));
    return w.take();
}

Bytes finish(RecordList& list, const char* version) {
    // The list has to be closed before its bytes are taken, so a builder adds its last record
    // before calling finish.
    list.end();
    WorldFileOptions o;
    o.version = version;
    return world_file(list.bytes(), o);
}

// A world whose only record after the scene group is one mesh, read as a movable mesh.
// A movable mesh record; `edge_words` (one per polygon, when given) mark its smooth edges.
// With `material_ids` (one per polygon), an "MMAT" hunk gives the polygons their materials.
Bytes mesh_record(const std::string& name, int32_t id, const MrawFields& raw, std::span<const uint32_t> edge_words = {},
                  std::span<const uint32_t> material_ids = {}) {
    // The node and the raw geometry are there for every mesh; the two optional hunks follow, and
    // an empty span leaves its hunk out altogether. The lengths of the spans are not checked
    // against the polygon count.
    std::vector<Bytes> hunks = {hunk("NODE", node_record(name, kIdentity16, 0, kSceneVersion)), hunk("MRAW", mraw_payload(raw, 3))};
    if (!edge_words.empty()) hunks.push_back(hunk("MSMO", msmo_payload(edge_words, 3)));
    if (!material_ids.empty()) hunks.push_back(hunk("MMAT", mmat_payload(material_ids, 3)));
    return mmes_old_payload(id, 0, mesh3_record(0, hunks));
}

}  // namespace

Bytes tooltip_world(int count, uint32_t side) {
    // TTIP: TTI1, CI32 (its header, then side * side * 4 zero bytes: the rows' differences of
    // a transparent picture), END.
    const Bytes picture_head = ci32_record(TextureName("tip", kBlockVersion), side, side, {});
    // Widened before multiplying: side 32768 gives 2^32, which would be 0 in 32 bits. The size
    // fields still need side below that. Side 8192 gives 268435456 bytes: 1032444 runs of 260 and
    // a last run of 16.
    const uint64_t picture_bytes = uint64_t(side) * side * 4;
    Rle8Pieces pieces;
    for (int k = 0; k < count; ++k) {
        Tti1Fields f;
        const std::string name = "tip" + std::to_string(k);
        f.name = name;
        f.width = int32_t(side);
        f.height = int32_t(side);
        f.targets = {"nothing"};
        const Bytes fields = tti1_hunk(f);
        // Sizes are summed from the inside out and leave out the record's own tag and size. The 8
        // below is the CI32 tag and size, the 4 the closing END.
        const uint64_t ci32 = picture_head.size() + picture_bytes;
        const uint64_t ttip = fields.size() + 8 + ci32 + 4;
        pieces.bytes(tag_and_size("TTIP", ttip));
        pieces.bytes(fields);
        pieces.bytes(tag_and_size("CI32", ci32));
        pieces.bytes(picture_head);
        pieces.zeros(picture_bytes);
        pieces.bytes(Bytes{'E', 'N', 'D', ' '});
    }
    // The END in the loop closes one TTIP; this one closes the whole interactivity record.
    pieces.bytes(Bytes{'E', 'N', 'D', ' '});
    RecordList list;
    list.add(stored_record("SMTN", 0, pieces));
    return finish(list, kBlockVersion);
}

// Makes every sprite twice, once to add up the sizes and once to write it, so that only one
// decoded sprite exists at a time. Heights fall by one per sprite, so `count` must not exceed
// `side`: 64 sprites of side 1024 have heights 1024 down to 961.
Bytes sprite_bank_world(int count, int32_t side) {
    // 72SS: 72SB (72Sb, 72Ss (the sprites, END), END), END.
    const auto make = [side](int k) {
        SpriteSpec s;
        s.width = side;
        s.height = side - k;
        s.type = 2;
        s.name = "s";
        s.colour = solid_pixels(side, side - k, uint8_t(k), uint8_t(k), uint8_t(k));
        return sprite(s);
    };
    uint64_t sprite_bytes = 0;
    for (int k = 0; k < count; ++k) sprite_bytes += make(k).size();
    const Bytes info = bank_info("big", 1, kBlockVersion);
    // Each level adds 4 for its END, and 8 where it holds a nested tag and size. These sums must
    // match the writes below exactly, or a reader would step to the wrong place.
    const uint64_t list_bytes = sprite_bytes + 4;
    const uint64_t bank_bytes = info.size() + 8 + list_bytes + 4;
    const uint64_t payload_bytes = 8 + bank_bytes + 4;
    Rle8Pieces pieces;
    pieces.bytes(tag_and_size("72SS", payload_bytes));
    pieces.bytes(tag_and_size("72SB", bank_bytes));
    pieces.bytes(info);
    pieces.bytes(tag_and_size("72Ss", list_bytes));
    for (int k = 0; k < count; ++k) pieces.bytes(make(k));
    // From the inside out these close the sprite list, the bank, the 72SS record and the SMTN
    // record. The first three are counted in the sizes above.
    for (int ends = 0; ends < 4; ++ends) pieces.bytes(Bytes{'E', 'N', 'D', ' '});
    RecordList list;
    list.add(stored_record("SMTN", 0, pieces));
    return finish(list, kBlockVersion);
}

Bytes degenerate_mesh_world(int count, int32_t quads) {
    MrawFields raw;
    raw.corner_counts.assign(size_t(quads), 4);
    // All four corners of every quad are id 0, so one vertex is enough. With 2^20 quads the ids
    // alone are 16 MB of zeros before compression.
    raw.vertex_ids.assign(size_t(quads) * 4, 0);
    raw.verts = {{0, 0, 0}};
    RecordList list;
    // Children name their parent by the value add returned plus one, since parent 0 means the top
    // level.
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    for (int k = 0; k < count; ++k)
        list.add(record("MMES", scene, mesh_record("caps" + std::to_string(k), k + 1, raw)));
    return finish(list, kSceneVersion);
}

Bytes caps_mesh_world(int count) {
    MrawFields raw;
    // Makes the body carry texture-coordinate ids. They have no count of their own there, so there
    // must be one for each corner, just as many as vertex ids.
    raw.has_uv = 1;
    // The sizes come from the scene's limits, so this world moves with them when they change.
    raw.corner_counts.assign(size_t(tvx::scene::kMaxMeshPolygons), 4);
    raw.vertex_ids.assign(size_t(tvx::scene::kMaxMeshPolygons) * 4, 0);
    raw.uv_ids.assign(raw.vertex_ids.size(), 0);
    raw.verts.assign(size_t(tvx::scene::kMaxMeshVertices), Vec3{0, 0, 0});
    raw.uvs.assign(size_t(tvx::scene::kMaxMeshUVs), Vec2{0, 0});
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    for (int k = 0; k < count; ++k)
        list.add(record("MMES", scene, mesh_record("caps" + std::to_string(k), k + 1, raw)));
    return finish(list, kSceneVersion);
}

Bytes overdraw_mesh_world(int32_t quads, float half) {
    MrawFields raw;
    raw.corner_counts.assign(size_t(quads), 4);
    raw.vertex_ids.reserve(size_t(quads) * 4);
    for (int32_t q = 0; q < quads; ++q) raw.vertex_ids.insert(raw.vertex_ids.end(), {0, 1, 2, 3});
    // Clockwise as the camera on +z sees it: the face normal points at the camera.
    raw.verts = {{-half, -half, 0}, {-half, half, 0}, {half, half, 0}, {half, -half, 0}};
    // One entry per quad, each naming the material with id 1 that is added below.
    const std::vector<uint32_t> materials(size_t(quads), 1u);
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    const int32_t group = int32_t(list.add(record("MAT ", 0, material_group_record()))) + 1;
    list.add(record("MATN", group, material_record(constant_material(1, {0.8f, 0.4f, 0.2f}, "wall"), kSceneVersion)));
    // The translation stands in the last column, here 10 along z. With `half` 50, the middle of an
    // edge lies atan(50 / 10), about 79 degrees, off the viewing axis, well outside an ordinary
    // field of view.
    list.add(record("CMRA", scene, cmra_old_payload(1, 0, "cam", Matrix16{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1})));
    list.add(record("MMES", scene, mesh_record("wall", 2, raw, {}, materials)));
    return finish(list, kSceneVersion);
}

Bytes four_vertex_mesh_world(int32_t quads) {
    MrawFields raw;
    raw.corner_counts.assign(size_t(quads), 4);
    raw.vertex_ids.reserve(size_t(quads) * 4);
    // The polygons are all alike, so every vertex and every edge belongs to all of them: with 2^18
    // quads, each vertex is a corner of 262144 polygons. The corners run the opposite way round
    // from those in overdraw_mesh_world.
    for (int32_t q = 0; q < quads; ++q) raw.vertex_ids.insert(raw.vertex_ids.end(), {0, 1, 2, 3});
    raw.verts = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    list.add(record("MMES", scene, mesh_record("square", 1, raw)));
    return finish(list, kSceneVersion);
}

// Lays out 1 + 2 * quads vertices: the hub, then a ring vertex and an outer vertex for each quad.
// A ring height other than 0 lifts two opposite corners of each quad out of the plane of the
// others, so the quad is not flat.
Bytes hub_mesh_world(int32_t quads, bool smooth, float ring_height) {
    MrawFields raw;
    raw.corner_counts.assign(size_t(quads), 4);
    raw.verts.push_back({0, 0, 0});
    for (int32_t k = 0; k < quads; ++k) {
        const float a = 6.2831853f * float(k) / float(quads);
        // Half a step further on, so the outer vertex lies midway between the quad's two ring
        // vertices.
        const float b = 6.2831853f * (float(k) + 0.5f) / float(quads);
        raw.verts.push_back({std::cos(a), std::sin(a), ring_height});
        raw.verts.push_back({2 * std::cos(b), 2 * std::sin(b), 0.0f});
        // The last quad returns to vertex 1. With 4 quads the vertices are 0 to 8 and the last
        // quad is (0, 7, 8, 1); without the wrap it would name vertex 9, which does not exist.
        const int32_t next_ring = k + 1 == quads ? 1 : 1 + 2 * (k + 1);
        raw.vertex_ids.insert(raw.vertex_ids.end(), {0, 1 + 2 * k, 2 + 2 * k, next_ring});
    }
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    // One bit for each of the four edges. When not smooth the list is empty, and mesh_record then
    // writes no MSMO hunk.
    const std::vector<uint32_t> edges(smooth ? size_t(quads) : 0, 0xFu);
    list.add(record("MMES", scene, mesh_record("hub", 1, raw, edges)));
    return finish(list, kSceneVersion);
}

Bytes group_world(int count) {
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    // All groups hang directly under the scene group, so the tree grows wide and not deep.
    for (int k = 0; k < count; ++k)
        list.add(record("OBJ ", scene, node_group_record("g" + std::to_string(k), kSceneVersion)));
    return finish(list, kSceneVersion);
}

Bytes particle_world(int count, float birth_rate, float ttl) {
    RecordList list;
    const int32_t scene = int32_t(list.add(record("OBJ ", 0, node_group_record("scene", kSceneVersion)))) + 1;
    ParticleParams p;
    p.birth_rate = birth_rate;
    p.ttl = ttl;
    for (int k = 0; k < count; ++k) {
        const std::string name = "fountain" + std::to_string(k);
        // Each system is a PSYS hunk with node and parameters, then an MMOV hunk whose id, k + 1,
        // differs from one system to the next.
        const Bytes subs[] = {hunk("PSYS", psys_payload(node_record(name, kIdentity16, 0, kSceneVersion),
                                                        particle_params(p, kSceneVersion))),
                              hunk("MMOV", movable_record(k + 1, 0))};
        list.add(record("PSDY", scene, psdy_payload(subs)));
    }
    return finish(list, kSceneVersion);
}

// Builds every world anew on each call and holds all the files at once, so callers do well to keep
// the result.
std::vector<HostileFixture> hostile_scene_fixtures() {
    return {
        {"tooltip_8192_x1", tooltip_world(1, 8192), 0},
        {"tooltip_8192_x2", tooltip_world(2, 8192), 0},
        {"sprites_1024_x64", sprite_bank_world(64, 1024), 0},
        {"mesh_caps_x1", degenerate_mesh_world(1, 1 << 20), 0},
        {"mesh_caps_x3", degenerate_mesh_world(3, 1 << 20), 0},
        {"mesh_quads_4_vertices", four_vertex_mesh_world(1 << 18), 0},
        {"mesh_hub_5000", hub_mesh_world(5000), 0},
        {"mesh_caps_full_x3", caps_mesh_world(3), 0},
        {"mesh_overdraw_500000", overdraw_mesh_world(500000), 0},
        {"groups_60000", group_world(60000), 0},
        {"particles_2000", particle_world(2000), 0},
    };
}

}  // namespace tvxtest
