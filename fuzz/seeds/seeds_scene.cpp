// Seed corpus of the scene records, written by the test world writer: each record kind in the
// forms of the current and the oldest file generation, groups of old files with nested members.
#include "fuzz/seeds/Seeds.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/TextureRecords.h"

#include <vector>

namespace {

using namespace tvxtest;

// The first byte of an input: the kind (0 NODE, 1 OBJ, 2 MATN, 3 MAT, 4 HEAD, 5 BGDI, 6 BGND)
// and the version (0 "0300", 1 "0100").
Bytes input(int kind, bool old, const Bytes& payload) {
    return tvxseeds::joined({uint8_t(kind + 7 * (old ? 1 : 0))}, payload);
}

MaterialFields shiny(const char* name) {
    MaterialFields m;
    m.render_method = 5;
    m.k_ambient = 0.2f;
    m.ambient = {1, 0.5f, 0.25f};
    m.k_diffuse = 0.7f;
    m.diffuse = {0.9f, 0.6f, 0.3f};
    m.k_specular = 0.5f;
    m.specular = {1, 1, 0.8f};
    m.smoothness = 8;
    m.transparency = 0.25f;
    m.tex_opacity = 0.4f;
    m.bump = 10;
    m.reflection = 0.6f;
    m.name = name;
    m.texture_name = "wood";
    m.bump_name = "wood";
    m.reflection_name = "sky";
    return m;
}

}  // namespace

TVX_SEEDS(scene) {
    const Matrix16 shifted = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
    for (bool old : {false, true}) {
        const char* v = old ? "0100" : "0300";
        add(input(0, old, node_record("A", shifted, 1, v)));
        add(input(2, old, material_record(shiny("brass"), v)));
        HeaderFields h;
        h.name = "world";
        h.creator_info = "writer";
        add(input(4, old, header_record(h, v)));
        add(input(5, old, background_record(1, 0x336699)));
    }
    const Bytes nodes[] = {old_record("NODE", node_record("A", shifted, 0, "0100")),
                           old_record("NODE", node_record("B", kIdentity16, 1, "0100"))};
    add(input(1, false, node_group_record("scene")));
    add(input(1, true, node_group_record("scene", "0100", nested_list(nodes))));

    const uint8_t bgr[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    const Bytes materials[] = {old_record("CI24", ci24_record(TextureName("wood", "0100"), 2, 2, bgr)),
                               old_record("MATN", material_record(shiny("brass"), "0100")),
                               old_record("MATN", material_record(MaterialFields{}, "0100"))};
    add(input(3, true, material_group_record(nested_list(materials))));

    const Bytes backgrounds[] = {old_record("CI24", ci24_record(TextureName("sky", "0100"), 2, 2, bgr))};
    add(input(6, true, background_group_record(nested_list(backgrounds))));
    add(input(6, false, background_group_record()));
}
