// Seed corpus of the overlay records, written by the test world writer: items, groups with their
// nested item, layers and sprite layers in the current and the oldest generation's form, and a
// world whose layer holds a group of items.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/OverlayRecords.h"
#include "support/fileformat/RecordWriter.h"

namespace {

using namespace tvxtest;

constexpr int kKinds = 5;
enum Kind { kItem, kGroup, kLayer, kSprites, kWorld };

// The first byte of an input: the kind, and the version (0 "0300", 1 "0100").
Bytes input(Kind kind, bool old, const Bytes& payload) {
    return tvxseeds::joined({uint8_t(kind + kKinds * (old ? 1 : 0))}, payload);
}

ItemFields textured(const char* name) {
    ItemFields f;
    f.mode = 0x15 | 0x40;
    f.colour = 0x80FF8040u;
    f.min_size = 12.0f;
    f.weight = 2.0f;
    f.name = name;
    f.on_click = "go";
    f.on_mouse_over = "light";
    f.on_mouse_out = "dim";
    f.tex_left = 0.25f;
    f.tex_right = 0.75f;
    f.tex_name = "panel";
    return f;
}

Record record(uint32_t t, int32_t parent, Bytes payload) {
    Record r;
    r.tag = t;
    r.parent = parent;
    r.payload = std::move(payload);
    return r;
}

}  // namespace

TVX_SEEDS(overlay) {
    for (bool old : {false, true}) {
        const char* v = old ? "0100" : "0300";
        add(input(kItem, old, stretch_item_record(ItemFields{}, v)));
        add(input(kItem, old, stretch_item_record(textured("button"), v)));
        add(input(kSprites, old, stretch_item_record(textured("sprites"), v)));
        GroupFields g;
        for (int32_t i = 0; i < 16; ++i) g.values[i] = i * 3;
        g.item = textured("bar");
        add(input(kGroup, old, stretch_group_record(g, v)));
        g.vertical = 0;
        g.nested_tail = Bytes{1, 2, 3, 4, 5};
        add(input(kGroup, old, stretch_group_record(g, v)));
        add(input(kLayer, old, render_layer_record(-3, std::string_view("hud"), 1, 3, v)));
        add(input(kLayer, old, render_layer_record(0, std::nullopt, 0, 0, v)));
    }
    // A layer holding a vertical group of two items and an item of its own.
    GroupFields column;
    column.item = textured("column");
    ItemFields top = textured("top");
    ItemFields bottom;
    bottom.weight = 3.0f;
    bottom.mode = 0x15 | 0x40;
    RecordList world;
    world.add(record(tag("RLYR"), 0, render_layer_record(2, std::string_view("overlay"), 1, 3)));
    world.add(record(tag("STRG"), 1, stretch_group_record(column)));
    world.add(record(tag("STRI"), 2, stretch_item_record(top)));
    world.add(record(tag("STRI"), 2, stretch_item_record(bottom)));
    world.add(record(tag("STRI"), 1, stretch_item_record(textured("corner"))));
    world.end();
    add(input(kWorld, false, world.bytes()));
}
