// Test-only writer of scene record payloads, written from the record layouts alone.
#include "support/scene/SceneRecords.h"

#include <stdexcept>

namespace tvxtest {

namespace {

void put_rgb(ByteWriter& w, const Rgb& c) { w.f32(c.r).f32(c.g).f32(c.b); }

}  // namespace

uint32_t version_code(std::string_view version) {
    // Only the length is checked, not that the characters are digits.
    if (version.size() != 4) throw std::invalid_argument("version_code: four digits expected");
    // The first character lands in the low byte: "0100" gives 0x30303130 and "0200" gives
    // 0x30303230, so the older of the two compares lower. The uint8_t casts stop a negative char
    // from spreading its sign into the higher bytes.
    return uint32_t(uint8_t(version[0])) | uint32_t(uint8_t(version[1])) << 8 | uint32_t(uint8_t(version[2])) << 16 |
           uint32_t(uint8_t(version[3])) << 24;
}

Bytes old_record(const char (&t)[5], std::span<const uint8_t> payload) {
    ByteWriter w;
    // The size is taken from the payload; unlike `hunk`, there is no way to state a wrong one.
    w.tag(t).block(payload);
    return w.take();
}

Bytes nested_list(std::span<const Bytes> records, bool end_tag) {
    ByteWriter w;
    for (const Bytes& r : records) w.raw(r);
    // With no records the end tag alone is written; without the tag the list is left open.
    if (end_tag) w.tag("END ");
    return w.take();
}

Bytes node_record(Name name, const Matrix16& matrix, uint32_t flags, std::string_view version) {
    ByteWriter w(version);
    w.str(name);
    for (float f : matrix) w.f32(f);
    w.u32(flags);
    return w.take();
}

Bytes node_group_record(Name name, std::string_view version, std::span<const uint8_t> nested) {
    ByteWriter w(version);
    w.str(name);
    // The nested bytes follow the name with no length before them, so the caller must supply any
    // end tag, for example through nested_list.
    w.raw(nested);
    return w.take();
}

MaterialFields constant_material(uint32_t id, Rgb colour, const char* name) {
    // Fields not set below keep the defaults of MaterialFields.
    MaterialFields m;
    m.render_method = 2;  // constant shading: no light takes part
    m.material_id = id;
    m.k_diffuse = 1;
    m.diffuse = colour;
    m.name = name;
    return m;
}

Bytes material_record(const MaterialFields& m, std::string_view version) {
    ByteWriter w(version);
    w.u32(m.render_method).u32(m.flags).u32(m.material_id);
    w.f32(m.k_ambient);
    put_rgb(w, m.ambient);
    w.f32(m.k_diffuse);
    put_rgb(w, m.diffuse);
    w.f32(m.k_specular);
    put_rgb(w, m.specular);
    w.f32(m.smoothness).f32(m.transparency).f32(m.tex_opacity).f32(m.bump).f32(m.reflection);
    w.f32(m.self_illum).f32(m.refraction).f32(m.unnamed1).f32(m.unnamed2);
    // Three words (12 bytes), three coefficient and colour sets (48) and nine floats (36) make 96.
    // The check sits before the strings because their length varies, and it catches a field added
    // or dropped above.
    if (w.size() != 96) throw std::logic_error("material_record: fixed part is not 96 bytes");
    w.str(m.name).str(m.texture_name).str(m.bump_name).str(m.reflection_name);
    // Versions below "0200" end with one more word: "0100" gets it, "0200" does not.
    if (version_code(version) < version_code("0200")) w.i32(m.old_trailer);
    return w.take();
}

// A plain copy: the caller has already framed the records, end tag included.
Bytes material_group_record(std::span<const uint8_t> nested) { return Bytes(nested.begin(), nested.end()); }

Bytes header_record(const HeaderFields& h, std::string_view version, bool stop_after_hlid) {
    ByteWriter w(version);
    w.i32(h.vertices).i32(h.polygons).i32(h.materials).i32(h.textures);
    w.str(h.name).str(h.author).str(h.organization).str(h.serial);
    w.u32(h.hlid);
    // Stopping early leaves out both the object count and the creator info, so the record ends
    // right after `hlid`.
    if (!stop_after_hlid) {
        w.i32(h.objects);
        w.str(h.creator_info);
    }
    return w.take();
}

Bytes background_record(int32_t mode, int32_t colour) {
    // No version is needed, since the record holds two integers and no strings.
    ByteWriter w;
    w.i32(mode).i32(colour);
    return w.take();
}

Bytes background_group_record(std::span<const uint8_t> nested) { return Bytes(nested.begin(), nested.end()); }

}  // namespace tvxtest
