// Test-only hostile worlds of key frames, key info, vertex tables and Java classes.
#include "support/anim/HostileAnimWorlds.h"

#include "fileformat/io/Bytes.h"
#include "support/fileformat/Encoders.h"
#include "support/interact/InteractivityRecords.h"
#include "support/anim/MotionRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/anim/VertexRecords.h"
#include "support/fileformat/WorldFile.h"

#include <string>
#include <utility>

namespace tvxtest {

namespace {

using tvx::fourcc;

// A size word that claims all a decompressing view could hold.
constexpr int32_t kClaimAll = 0x7FFFFFFF;

Record plain_record(uint32_t tag, int32_t parent, Bytes payload) {
    Record r;
    r.tag = tag;
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

// The parent is fixed at 0, so this makes top-level records only. The payload is given
// uncompressed, with the method number beside it.
Record compressed_record(uint32_t tag, Bytes payload, int method) {
    Record r = plain_record(tag, 0, std::move(payload));
    r.compression = method;
    return r;
}

// Ends the caller's list in place before taking its bytes, so every record must be added
// beforehand and the list passed here once.
Bytes file_of(RecordList& list) {
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

// The animation header of version 4000 and the node group holding the mesh node "tri".
void add_motion_scene(RecordList& list) {
    AheaFields header;
    // Version 4000 fits the named "KSUN" layout, which CodedMotion writes by default.
    header.ahsb = AheaFields::Ahsb{4000, -1, kIdentity16};
    list.add(plain_record(fourcc("AHEA"), 0, ahea_payload(header)));
    // The index that add returns is raised by one to make the parent number, since 0 is what the
    // top-level records pass.
    const int32_t group = int32_t(list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")))) + 1;
    // One triangle of material 1.
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    raw.verts = {Vec3{-5, -5, 0}, Vec3{0, 5, 0}, Vec3{5, -5, 0}};
    const uint32_t materials[] = {1};
    const Bytes hunks[] = {hunk("NODE", node_record(kHostileMotionNodeName, kIdentity16, 0)),
                           hunk("MRAW", mraw_payload(raw)), hunk("MMAT", mmat_payload(materials))};
    // The mesh carries kHostileMotionNode as its id, the same number the motions put in their node
    // field; the two must stay equal for the motions to name this mesh.
    list.add(plain_record(fourcc("MMES"), group, mmes_old_payload(kHostileMotionNode, 0, mesh3_record(0, hunks))));
}

// A sub-record of a block: its tag, a size word and the bytes, which need not be as many.
Bytes sub_record(const char (&t)[5], int32_t size, const Bytes& body) {
    // The size word is written as given and never checked against the body, so callers can claim
    // kClaimAll over a few bytes.
    ByteWriter w;
    w.tag(t).i32(size).raw(body);
    return w.take();
}

}  // namespace

// The cost lies in the claimed key count, not in the file: 1000 motions of 2^20 keys claim
// 1,048,576,000 keys, while each added motion costs only one short record.
Bytes keyframe_world(int motions, int32_t keys) {
    std::vector<Bytes> records;
    for (int i = 0; i < motions; ++i) {
        CodedMotion m;
        m.name = "m" + std::to_string(i);
        m.keys = keys;
        m.node = kHostileMotionNode;
        // An optional that is set but empty makes the writer emit no stream and a length of 0.
        // Left unset, it would write a deflate block of the empty data instead.
        m.zipped = Bytes{};
        records.push_back(ksun_record(m));
    }
    RecordList list;
    add_motion_scene(list);
    list.add(plain_record(fourcc("MEBK"), 0, mebk_payload(records)));
    return file_of(list);
}

Bytes keyinfo_runs_world(int64_t runs) {
    CodedMotion m;
    m.name = "m";
    m.keys = 4;
    m.node = kHostileMotionNode;
    // 24 zero floats for 4 keys, six a key.
    m.data.assign(24, 0.0f);
    ByteWriter head;
    // The size is one mode byte, a four-byte count and 8 bytes a run: 2^26 runs give 536,870,917.
    // The sum is done in 64 bits and clamped because from 2^28 runs on it would overflow the
    // signed size word. The count itself is not clamped, so `runs` must fit 32 bits.
    head.raw(ksun_record(m)).tag("KSTI").i32(int32_t(std::min<int64_t>(5 + runs * 8, kClaimAll))).u8(1).i32(int32_t(runs));
    ByteWriter tail;
    tail.tag("END ");
    // The runs are all zero bytes: written straight as RLE8 items of 260 zeros (the escape, the
    // count less 5, the value), so that the file never has to hold them decoded.
    constexpr uint8_t kEscape = 0xFF;
    Bytes rle = rle8_encode(head.bytes(), kEscape);
    // For 2^26 runs this is 536,870,912 zeros, written as 2,064,888 items of 260 and 32 single
    // bytes.
    uint64_t zeros = uint64_t(runs) * 8;
    for (; zeros >= 260; zeros -= 260) rle.insert(rle.end(), {kEscape, 255, 0});
    // A remainder below 260 goes out as plain zeros, which need no escaping because the escape is
    // 0xFF.
    for (; zeros > 0; --zeros) rle.push_back(0);
    const Bytes rest = rle8_encode(tail.bytes(), kEscape);
    // The tail's first encoded byte is dropped because the stream begun by `head` already has its
    // leading byte; a second one would be read as data before "END ".
    rle.insert(rle.end(), rest.begin() + 1, rest.end());
    Record block = plain_record(fourcc("MEBK"), 0, {});
    block.compression = 3;
    // The bytes are already encoded, so they go into `stored` and the payload stays empty; method
    // 3 must match the RLE8 then LZ order used here.
    block.stored = lz_encode(rle);
    RecordList list;
    add_motion_scene(list);
    list.add(block);
    return file_of(list);
}

Bytes java_class_world(uint32_t claimed, uint32_t present) {
    const JavaClassEntry classes[] = {{"A", Bytes(present, 0xCA), claimed}};
    // Only equal numbers give a well-formed block with a true size word and "END ". Otherwise the
    // outer size claims everything too, so that it does not contradict the class's claim, and the
    // data stops after the image.
    const bool honest = claimed == present;
    TaggedBlock block;
    block.record("SMJC", smjc_payload(std::nullopt, classes), honest ? std::nullopt : std::optional<int32_t>(kClaimAll));
    if (honest) block.end();
    RecordList list;
    list.add(compressed_record(fourcc("SMTN"), block.bytes(), 1));
    return file_of(list);
}

Bytes vertex_table_world(int32_t tracks, int32_t present) {
    ByteWriter body;
    body.str("m").i32(tracks).i32(1);
    // Only `present` words follow, whatever `tracks` says: with 500000000 tracks and 4 present,
    // the words are 0, 1, 2, 3 and then the data ends.
    for (int32_t i = 0; i < present; ++i) body.i32(i);
    RecordList list;
    list.add(compressed_record(fourcc("VEBK"), sub_record("VSUC", kClaimAll, body.bytes()), 1));
    return file_of(list);
}

Bytes vertex_deflate_world(uint32_t claimed, uint32_t present) {
    ByteWriter body;
    // The claimed length stands directly before the zero bytes, so 1900000000 can be claimed over
    // 8 bytes.
    body.str("m").i32(1).i32(1).u32(claimed).zeros(present);
    RecordList list;
    list.add(compressed_record(fourcc("VEBK"), sub_record("VSWV", kClaimAll, body.bytes()), 1));
    return file_of(list);
}

// Each call builds every world anew, including the one with about two million run items.
std::vector<HostileFixture> hostile_anim_fixtures() {
    return {
        {"java_class_2e9", java_class_world(2000000000u, 16), 0},
        {"vertex_table_5e8", vertex_table_world(500000000, 4), 0},
        {"vertex_deflate_1.9e9", vertex_deflate_world(1900000000u, 8), 0},
        {"keyframes_2^20_x2", keyframe_world(2, 1 << 20), 0},
        {"keyframes_2^20_x30", keyframe_world(30, 1 << 20), 0},
        {"keyframes_2^20_x1000", keyframe_world(1000, 1 << 20), 0},
        {"keyinfo_runs_6.7e7", keyinfo_runs_world(int64_t(1) << 26), 0},
    };
}

}  // namespace tvxtest
