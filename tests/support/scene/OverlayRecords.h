// Test-only writer of the overlay record payloads: render layers ("RLYR"), stretch items ("STRI")
// and stretch groups ("STRG") with their nested item payload.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tvxtest {

// The fields of a "STRI" payload, with the defaults a new item has.
struct ItemFields {
    int32_t mode = 0x15;
    uint32_t colour = 0xFFFFFFFFu;
    float min_size = 0.2f;
    float weight = 1.0f;
    std::optional<std::string> name;
    std::optional<std::string> on_click;
    std::optional<std::string> on_mouse_over;
    std::optional<std::string> on_mouse_out;
    float tex_left = 0.0f;
    float tex_right = 1.0f;
    float tex_top = 0.0f;
    float tex_bottom = 1.0f;
    std::optional<std::string> tex_name;
    uint32_t tex_colour = 0xFFFFFFFFu;
};

// "STRI": mode, colour, minimum, weight, name, onClick, onMouseOut, onMouseOver, texture top,
// bottom, left, right, texture name, texture colour. Strings in the version's form.
Bytes stretch_item_record(const ItemFields& item, std::string_view version = "0300");

struct GroupFields {
    int32_t vertical = 1;  // written as is; bit 0 counts
    // The sixteen spare values as stored (four sets of four).
    int32_t values[16] = {};
    uint32_t tag = 0x49525453u;  // "STRI"
    ItemFields item;
    // Bytes appended to the nested payload (the reader skips what it does not read).
    Bytes nested_tail;
    // A nested length to write instead of the true one.
    std::optional<int32_t> nested_length;
};

// "STRG": vertical word, sixteen values, the tag, then the item payload as a sized block.
Bytes stretch_group_record(const GroupFields& group, std::string_view version = "0300");

// "RLYR": depth, name, type, flags (bit 0 visible, bit 1 hit test).
Bytes render_layer_record(int32_t depth, std::optional<std::string_view> name, int32_t type, int32_t flags,
                          std::string_view version = "0300");

}  // namespace tvxtest
