// Test-only writer of the interactivity block and the records read with it.
#include "support/interact/InteractivityRecords.h"

namespace tvxtest {

// Encodes payloads made of tagged, sized records. Fields are first written to a separate
// ByteWriter or an inner block, and the finished bytes then become the payload of an outer record,
// so the true length is known before its size word is written. The counter and Java class payloads
// are plain runs of fields, with no tags or end mark.
uint32_t TaggedBlock::tvx_tag(const char (&tag)[5]) {
    // The first character lands in the lowest byte: "END " becomes 0x20444E45.
    return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
           uint32_t(uint8_t(tag[3])) << 24;
}

TaggedBlock& TaggedBlock::record(uint32_t tag, std::span<const uint8_t> payload, std::optional<int32_t> size) {
    w_.tag(tag).i32(size ? *size : int32_t(payload.size())).raw(payload);
    return *this;
}

TaggedBlock& TaggedBlock::raw(std::span<const uint8_t> bytes) {
    w_.raw(bytes);
    return *this;
}

TaggedBlock& TaggedBlock::end() {
    w_.tag("END ");
    return *this;
}

Bytes smnh_payload(uint32_t counter) { return ByteWriter().u32(counter).take(); }

Bytes smop_payload(std::span<const OpsbEntry> entries) {
    TaggedBlock b;
    for (const OpsbEntry& e : entries) {
        ByteWriter w;
        w.str(e.node).i32(e.length ? *e.length : int32_t(e.properties.size())).raw(e.properties);
        b.record("OPSB", w.bytes());
    }
    return b.end().bytes();
}

Bytes smjc_payload(std::optional<std::string_view> startup, std::span<const JavaClassEntry> classes,
                   std::optional<int32_t> count) {
    ByteWriter w;
    w.i32(count ? *count : int32_t(classes.size())).str(startup);
    // A given size or count changes only the stored word; the image bytes and the classes are
    // still written in full.
    for (const JavaClassEntry& c : classes) w.str(c.name).u32(c.size ? *c.size : uint32_t(c.image.size())).raw(c.image);
    return w.take();
}

Bytes resource_record(const ResourceEntry& e) {
    TaggedBlock b;
    // With no file and no properties the record holds nothing but its "END " mark.
    if (e.has_file) {
        ByteWriter w;
        w.str(e.name).u32(e.length ? *e.length : uint32_t(e.contents.size())).raw(e.contents);
        b.record("7699", w.bytes());
    }
    if (e.properties) b.record("72PS", *e.properties);
    return b.end().bytes();
}

Bytes resources_payload(std::span<const ResourceEntry> entries) {
    TaggedBlock b;
    for (const ResourceEntry& e : entries) b.record("7601", resource_record(e));
    return b.end().bytes();
}

Bytes ahea_payload(const AheaFields& f) {
    TaggedBlock b;
    if (f.ahe1) b.record("AHE1", Bytes{});
    // The casts keep the bit pattern of negative values, so -1 is stored as 0xFFFF.
    if (f.ahe2) b.record("AHE2", ByteWriter().u16(uint16_t(f.ahe2->first)).u16(uint16_t(f.ahe2->second)).bytes());
    if (f.ahsb) {
        ByteWriter w;
        w.i32(f.ahsb->anim_version).i32(f.ahsb->camera_flag);
        for (float v : f.ahsb->matrix) w.f32(v);
        b.record("AHSB", w.bytes());
    }
    return b.end().bytes();
}

}  // namespace tvxtest
