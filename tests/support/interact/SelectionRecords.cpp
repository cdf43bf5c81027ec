// Test-only writer of named-selection and hotspot payloads.
#include "support/interact/SelectionRecords.h"

#include "support/scene/MeshRecords.h"
#include "support/scene/TextureRecords.h"

#include <vector>

namespace tvxtest {

// The count word is written apart from the ids, so count 5 over two members gives a record that
// promises more ids than it holds.
Bytes nscn_payload(std::optional<std::string_view> name, int32_t id, std::span<const int32_t> members,
                   std::optional<int32_t> count) {
    ByteWriter w;
    w.str(name).i32(id).i32(count ? *count : int32_t(members.size()));
    for (int32_t m : members) w.i32(m);
    return w.take();
}

Bytes txhb_payload(const TxhbFields& f) {
    ByteWriter w;
    // The chain is the stored order: changing it changes the payload.
    w.str(f.texture).str(f.name).i32(f.id).f32(f.u).f32(f.v).f32(f.w).f32(f.h).i32(f.patch_w).i32(f.patch_h);
    return w.take();
}

Bytes txhs_payload(std::initializer_list<Bytes> hunks, bool end) {
    ByteWriter w;
    for (const Bytes& h : hunks) w.raw(h);
    // Leaving this out gives a list that stops after its last hunk with no terminator.
    if (end) w.tag("END ");
    return w.take();
}

Bytes txhb_hunk(const TxhbFields& f) { return hunk("TXHB", txhb_payload(f)); }

Bytes ci24_hunk(std::string_view name, uint32_t width, uint32_t height, std::span<const uint32_t> texels) {
    std::vector<uint8_t> bgr;
    bgr.reserve(texels.size() * 3);
    // Each texel becomes three bytes, lowest first: 0x00112233 is pushed as 33, 22, 11, and its
    // top byte is dropped.
    for (uint32_t t : texels) {
        bgr.push_back(uint8_t(t));
        bgr.push_back(uint8_t(t >> 8));
        bgr.push_back(uint8_t(t >> 16));
    }
    return hunk("CI24", ci24_record(TextureName(name), width, height, bgr));
}

}  // namespace tvxtest
