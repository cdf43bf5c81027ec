// Test-only writer of the records of twin-bound nodes.
#include "support/nodes/MovableRecords.h"

namespace tvxtest {

namespace {
// Each function here appends fields to a ByteWriter in their stored order and returns the bytes.
// Functions with payload in their name, and movable_record, return bare content for the caller to
// frame, while the others wrap theirs in hunk() under a four-character tag. Those finished hunks
// can be passed as sub-records to mmes_payload or mmms, which join them unchecked in the order
// given.
Bytes with_end(std::span<const Bytes> subs, bool end_tag) {
    ByteWriter w;
    for (const Bytes& b : subs) w.raw(b);
    if (end_tag) w.tag("END ");
    return w.take();
}
}  // namespace

Bytes movable_record(int32_t id, int32_t keyframes) {
    ByteWriter w;
    w.i32(id).i32(keyframes);
    return w.take();
}

// Nothing separates the two parts: the mesh body starts right after the eight bytes of id and
// keyframe count. umes and imes reuse this same content inside a hunk.
Bytes mmes_old_payload(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body) {
    ByteWriter w;
    w.raw(movable_record(id, keyframes)).raw(mesh_body);
    return w.take();
}

Bytes mmes_payload(std::span<const Bytes> sub_records, bool end_tag) { return with_end(sub_records, end_tag); }

Bytes umes(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body) {
    return hunk("UMES", mmes_old_payload(id, keyframes, mesh_body));
}

Bytes imes(int32_t id, int32_t keyframes, std::span<const uint8_t> mesh_body) {
    return hunk("IMES", mmes_old_payload(id, keyframes, mesh_body));
}

Bytes cmes(int32_t id, int32_t keyframes, std::span<const uint8_t> node, int32_t cloner_id) {
    ByteWriter w;
    w.raw(movable_record(id, keyframes)).raw(node).i32(cloner_id);
    return hunk("CMES", w.bytes());
}

Bytes skin(uint8_t kind, std::span<const SkinVertex> vertices, std::optional<int32_t> count) {
    ByteWriter w;
    // The override changes only the number written. With two vertices and a count of 5, the hunk
    // declares five and still holds two.
    w.u8(kind).i32(count ? *count : int32_t(vertices.size()));
    // From kind 4 on the hunk ends after the count, even when vertices were passed in.
    if (kind < 4) {
        for (const SkinVertex& v : vertices) {
            if (kind == 1) {
                w.i32(v.bone);
                continue;
            }
            // As with the vertex count, an override leaves the pairs that follow untouched.
            w.i32(v.entry_count ? *v.entry_count : int32_t(v.entries.size()));
            for (const auto& [bone, weight] : v.entries) w.i32(bone).f32(weight);
        }
    }
    return hunk("SKIN", w.bytes());
}

Bytes mmmp(int32_t id, std::string_view name, std::span<const MorphVertexFields> vertices,
           std::optional<int32_t> count, std::string_view version) {
    ByteWriter w(version);
    w.i32(id).str(name).i32(count ? *count : int32_t(vertices.size()));
    for (const MorphVertexFields& v : vertices) w.i32(v.index).f32(v.x).f32(v.y).f32(v.z);
    return hunk("MMMP", w.bytes());
}

Bytes mmms(std::span<const Bytes> sub_records, bool end_tag) { return hunk("MMMS", with_end(sub_records, end_tag)); }

// An absent optional leaves the hunk out altogether, whereas an empty Bytes still writes one with
// no content.
Bytes movable_node_payload(std::optional<Bytes> node, std::optional<Bytes> mmov, bool end_tag) {
    ByteWriter w;
    if (node) w.raw(hunk("NODE", *node));
    if (mmov) w.raw(hunk("MMOV", *mmov));
    if (end_tag) w.tag("END ");
    return w.take();
}

Bytes cmra_old_payload(int32_t id, int32_t keyframes, std::string_view name, const Matrix16& matrix,
                       std::string_view version) {
    ByteWriter w(version);
    w.raw(movable_record(id, keyframes)).str(name);
    for (float v : matrix) w.f32(v);
    return w.take();
}

Bytes cmra_payload(std::optional<Bytes> node, std::optional<Bytes> mmov, std::optional<float> fov,
                   std::span<const Bytes> extra, bool end_tag) {
    ByteWriter w;
    if (node) w.raw(hunk("NODE", *node));
    if (mmov) w.raw(hunk("MMOV", *mmov));
    // This tests for presence, not value, so a field of view of 0 is still written.
    if (fov) {
        ByteWriter f;
        f.f32(*fov);
        w.raw(hunk("CFOV", f.bytes()));
    }
    for (const Bytes& b : extra) w.raw(b);
    if (end_tag) w.tag("END ");
    return w.take();
}

}  // namespace tvxtest
