// Test-only writer of overlay record payloads.
#include "support/scene/OverlayRecords.h"

namespace tvxtest {

namespace {

// Absent and empty stay distinct: a missing string passes on as nullopt. The view points into `s`,
// so the item must outlive the write.
std::optional<std::string_view> view(const std::optional<std::string>& s) {
    if (!s) return std::nullopt;
    return std::string_view(*s);
}

}  // namespace

Bytes stretch_item_record(const ItemFields& item, std::string_view version) {
    ByteWriter w(version);
    w.i32(item.mode).u32(item.colour).f32(item.min_size).f32(item.weight);
    w.str(view(item.name)).str(view(item.on_click));
    // Stored order: mouse-out before mouse-over; top, bottom, left, right.
    w.str(view(item.on_mouse_out)).str(view(item.on_mouse_over));
    w.f32(item.tex_top).f32(item.tex_bottom).f32(item.tex_left).f32(item.tex_right);
    w.str(view(item.tex_name)).u32(item.tex_colour);
    return w.take();
}

Bytes stretch_group_record(const GroupFields& group, std::string_view version) {
    ByteWriter w(version);
    w.i32(group.vertical);
    for (int32_t v : group.values) w.i32(v);
    w.u32(group.tag);
    // The nested item gets the group's version, so its strings take the same form as the rest of
    // the record.
    Bytes nested = stretch_item_record(group.item, version);
    nested.insert(nested.end(), group.nested_tail.begin(), group.nested_tail.end());
    // Measured after the tail is appended, so the true length covers it. An override changes only
    // this number: with `nested_length` 8 the field says 8, yet all nested bytes still follow.
    w.i32(group.nested_length.value_or(int32_t(nested.size())));
    w.raw(nested);
    return w.take();
}

Bytes render_layer_record(int32_t depth, std::optional<std::string_view> name, int32_t type, int32_t flags,
                          std::string_view version) {
    ByteWriter w(version);
    w.i32(depth).str(name).i32(type).i32(flags);
    return w.take();
}

}  // namespace tvxtest
