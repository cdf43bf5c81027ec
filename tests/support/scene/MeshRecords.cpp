// Test-only writer of mesh record payloads, from the record layouts.
#include "support/scene/MeshRecords.h"

#include "support/fileformat/Encoders.h"

#include <algorithm>

namespace tvxtest {

// Turns plain field structs into the byte payloads of several mesh record layouts. Small writers
// produce single hunks or bodies, with_compressor puts a compressor number in front of coded
// bytes, and the record writers put a header before finished parts through with_end. Counts and
// sizes normally come from the data, but many can be overridden, and a closing END can be left
// out, so a test can also write records that contradict themselves.
Bytes hunk(const char (&tag)[5], std::span<const uint8_t> payload, std::optional<int32_t> size) {
    ByteWriter w;
    w.tag(tag).i32(size ? *size : int32_t(payload.size())).raw(payload);
    return w.take();
}

Bytes box_payload(const Box6& b) {
    ByteWriter w;
    // Minimum and maximum alternate axis by axis, rather than one whole corner after the other.
    w.f32(b.minx).f32(b.maxx).f32(b.miny).f32(b.maxy).f32(b.minz).f32(b.maxz);
    return w.take();
}

Bytes mraw_body(const MrawFields& m) {
    ByteWriter w;
    w.i8(m.has_uv).i32(m.polygon_count ? *m.polygon_count : int32_t(m.corner_counts.size()));
    // The corner counts come first because the ids below have no count of their own: their number
    // is the sum of these.
    for (int8_t c : m.corner_counts) w.i8(c);
    for (int32_t v : m.vertex_ids) w.i32(v);
    if (m.has_uv)
        for (int32_t v : m.uv_ids) w.i32(v);
    w.i32(m.vertex_count ? *m.vertex_count : int32_t(m.verts.size()));
    // Vertices are stored axis by axis, all x, then all y, then all z: (1, 2, 3) and (4, 5, 6)
    // become 1 4 2 5 3 6. Texture coordinates below follow the same scheme, and their count is
    // written even when has_uv is 0.
    for (int axis = 0; axis < 3; ++axis)
        for (const Vec3& v : m.verts) w.f32(v[size_t(axis)]);
    w.i32(m.uv_count ? *m.uv_count : int32_t(m.uvs.size()));
    for (int axis = 0; axis < 2; ++axis)
        for (const Vec2& v : m.uvs) w.f32(v[size_t(axis)]);
    return w.take();
}

namespace {

Bytes with_compressor(const Bytes& body, int compressor) {
    // The compressor number itself stays uncoded, so a reader can choose the decoder before
    // touching the rest.
    Bytes out{uint8_t(compressor)};
    const Bytes stored = compress(body, compressor);
    out.insert(out.end(), stored.begin(), stored.end());
    return out;
}

Bytes words_payload(std::span<const uint32_t> words, int compressor) {
    ByteWriter w;
    for (uint32_t v : words) w.u32(v);
    return with_compressor(w.bytes(), compressor);
}

// Expects the record's header in `w` already and takes the finished bytes out of it.
Bytes with_end(ByteWriter& w, std::span<const Bytes> parts, bool end_tag) {
    for (const Bytes& p : parts) w.raw(p);
    if (end_tag) w.tag("END ");
    return w.take();
}

}  // namespace

Bytes mraw_payload(const MrawFields& m, int compressor) { return with_compressor(mraw_body(m), compressor); }

Bytes vcbin_stream(uint8_t content_id, std::span<const uint8_t> body) {
    ByteWriter w;
    w.raw(std::string_view("VCBin")).u8(13).u8(content_id).u8(0).raw(body);
    return w.take();
}

Bytes mcps_payload(std::span<const McpsBlock> blocks) {
    ByteWriter w;
    for (const McpsBlock& b : blocks) w.i32(b.length ? *b.length : int32_t(b.bytes.size())).raw(b.bytes);
    return w.take();
}

Bytes mmat_payload(std::span<const uint32_t> ids, int compressor) { return words_payload(ids, compressor); }

Bytes msmo_payload(std::span<const uint32_t> edge_words, int compressor) {
    return words_payload(edge_words, compressor);
}

Bytes mesh3_record(uint32_t flags, std::span<const Bytes> hunks, bool end_tag) {
    ByteWriter w;
    w.u32(flags);
    return with_end(w, hunks, end_tag);
}

Bytes packed_list(std::span<const uint32_t> values) {
    ByteWriter w;
    // Bytes needed for a value, from 1 to 4; zero still takes one.
    auto width = [](uint32_t v) { return v < 0x100u ? 1 : v < 0x10000u ? 2 : v < 0x1000000u ? 3 : 4; };
    for (size_t g = 0; g < values.size(); g += 4) {
        const size_t n = std::min<size_t>(4, values.size() - g);
        uint8_t control = 0;
        // Two bits per value hold its width minus one, the first value lowest. For 5, 300, 70000
        // and 0x1000000 the widths are 1, 2, 3 and 4, so the control byte is 0xE4 and ten bytes
        // follow, low byte first. A short last group leaves its spare bits 0, which look like
        // width 1, so the number of values must be known from elsewhere.
        for (size_t j = 0; j < n; ++j) control |= uint8_t((width(values[g + j]) - 1) << (2 * j));
        w.u8(control);
        for (size_t j = 0; j < n; ++j)
            for (int b = 0; b < width(values[g + j]); ++b) w.u8(uint8_t(values[g + j] >> (8 * b)));
    }
    return w.take();
}

Bytes pgon_payload(std::span<const PgonGroup> groups) {
    ByteWriter w;
    for (const PgonGroup& g : groups) {
        // Corners go in the top byte and the material id in the low 24 bits: 4 corners with
        // material 7 give 0x04000007. Higher bits of the id are dropped.
        w.i32(g.word ? *g.word : int32_t(uint32_t(g.corners) << 24 | (g.material_id & 0xFFFFFFu)));
        // Each entry of edge_bytes belongs to one polygon, so their number is the polygon count.
        w.i32(g.polygon_count ? *g.polygon_count : int32_t(g.edge_bytes.size()));
        for (const Bytes& e : g.edge_bytes) w.raw(e);
    }
    return w.take();
}

Bytes vert_payload(std::span<const Vec3> verts, std::optional<int32_t> count) {
    ByteWriter w;
    w.i32(count ? *count : int32_t(verts.size()));
    // Here each vertex keeps its x, y and z together, unlike the axis order of mraw_body.
    for (const Vec3& v : verts) w.f32(v[0]).f32(v[1]).f32(v[2]);
    return w.take();
}

Bytes vtuv_payload(std::span<const Vec2> uvs, std::optional<int32_t> count) {
    ByteWriter w;
    w.i32(count ? *count : int32_t(uvs.size()));
    for (const Vec2& v : uvs) w.f32(v[0]).f32(v[1]);
    return w.take();
}

Bytes mesh2_record(int32_t channels, int32_t corners, uint32_t flags, int32_t polygons, std::span<const Bytes> hunks,
                   bool end_tag) {
    ByteWriter w;
    w.i32(channels).i32(corners).u32(flags).i32(polygons);
    return with_end(w, hunks, end_tag);
}

Bytes pchk_payload(const PchkFields& p) {
    ByteWriter w;
    // The polygon and corner counts are written as given and not checked against the ids and edge
    // words that follow.
    w.i32(p.material_id).u16(p.polygons).u8(p.corners).u8(p.flags);
    for (int32_t v : p.ids) w.i32(v);
    for (uint32_t e : p.edge_words) w.u32(e);
    return w.take();
}

Bytes mesh1_record(Name name, const Matrix16& matrix, const Box6& box, uint32_t flags,
                   std::span<const Bytes> records, std::string_view version, bool end_tag) {
    ByteWriter w(version);
    w.str(name);
    for (float f : matrix) w.f32(f);
    w.raw(box_payload(box)).u32(flags);
    return with_end(w, records, end_tag);
}

}  // namespace tvxtest
