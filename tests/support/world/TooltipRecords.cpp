// Test-only writer of tooltip payloads.
#include "support/world/TooltipRecords.h"

#include "support/scene/MeshRecords.h"
#include "support/scene/TextureRecords.h"

namespace tvxtest {

// Writes the fields in stored order and shortens the result last, so a cut can split a number or a
// name.
Bytes tti1_payload(const Tti1Fields& f) {
    ByteWriter w;
    w.str(f.name).u8(f.follow).f32(f.x).f32(f.y).i32(f.width).i32(f.height);
    w.f64(f.stored).f64(f.fade_in).f64(f.fade_out);
    // A given count replaces the real one without changing the names written: a count of 5 with
    // two targets writes 5 and then two names. A target without a string still counts as one.
    w.i32(f.count ? *f.count : int32_t(f.targets.size()));
    for (const auto& t : f.targets) w.str(t);
    Bytes b = w.take();
    if (f.cut && *f.cut < b.size()) b.resize(*f.cut);
    return b;
}

Bytes tti1_hunk(const Tti1Fields& f) { return hunk("TTI1", tti1_payload(f)); }

Bytes ci32_hunk(std::string_view name, uint32_t width, uint32_t height, std::span<const uint32_t> texels) {
    return hunk("CI32", ci32_record(TextureName(name), width, height, texels));
}

Bytes ttip_payload(std::initializer_list<Bytes> hunks, bool end) {
    ByteWriter w;
    for (const Bytes& h : hunks) w.raw(h);
    if (end) w.tag("END ");
    return w.take();
}

// The picture's name is fixed as "tip"; `texels` should hold width * height values, row by row.
Bytes tooltip_payload(const Tti1Fields& f, uint32_t width, uint32_t height, std::span<const uint32_t> texels) {
    return ttip_payload({tti1_hunk(f), ci32_hunk("tip", width, height, texels)});
}

}  // namespace tvxtest
