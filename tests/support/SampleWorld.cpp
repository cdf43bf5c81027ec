// Test-only sample world of a few boxes and a textured panel.
#include "support/SampleWorld.h"

#include "fileformat/Bytes.h"
#include "support/EventRecords.h"
#include "support/InteractivityRecords.h"
#include "support/MeshRecords.h"
#include "support/MovableRecords.h"
#include "support/RecordWriter.h"
#include "support/SceneRecords.h"
#include "support/TextureRecords.h"
#include "support/WorldFile.h"
#include "support/WorldTwinScene.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvxtest {

namespace {

constexpr const char* kVersion = "0500";

// A box of 12 triangles around `centre` with half sides `half`, every triangle of material `id`,
// with texture coordinates spanning each face. Corners run clockwise as seen from outside.
Bytes box_mesh(const char* name, Vec3 centre, Vec3 half, uint32_t id) {
    MrawFields raw;
    raw.has_uv = 1;
    for (int i = 0; i < 8; ++i)
        raw.verts.push_back({centre[0] + ((i & 1) ? half[0] : -half[0]), centre[1] + ((i & 2) ? half[1] : -half[1]),
                             centre[2] + ((i & 4) ? half[2] : -half[2])});
    raw.uvs = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    auto vertex = [](int x, int y, int z) { return (x > 0 ? 1 : 0) | (y > 0 ? 2 : 0) | (z > 0 ? 4 : 0); };
    // Per face: outward axis n and tangents u, v with u x v = n; clockwise from outside is
    // (-u-v), (-u+v), (+u+v), (+u-v).
    const std::array<std::array<int, 3>, 3> axis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    struct Face {
        int n, sign, u, v;
    };
    const Face faces[] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
    for (const Face& f : faces) {
        int corners[4];
        const int su[4] = {-1, -1, 1, 1}, sv[4] = {-1, 1, 1, -1};
        for (int k = 0; k < 4; ++k) {
            int s[3];
            for (int a = 0; a < 3; ++a) s[a] = f.sign * axis[f.n][a] + su[k] * axis[f.u][a] + sv[k] * axis[f.v][a];
            corners[k] = vertex(s[0], s[1], s[2]);
        }
        for (const int tri : {0, 1}) {
            raw.corner_counts.push_back(3);
            raw.vertex_ids.insert(raw.vertex_ids.end(), {corners[0], corners[1 + tri], corners[2 + tri]});
            raw.uv_ids.insert(raw.uv_ids.end(), {0, 1 + tri, 2 + tri});
        }
    }
    const Bytes hunks[] = {hunk("NODE", node_record(name, kIdentity16, 0, kVersion)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(std::vector<uint32_t>(12, id)))};
    return mesh3_record(0, hunks);
}

MaterialFields constant_material(uint32_t id, Rgb colour, const char* name) {
    MaterialFields m;
    m.render_method = 2;  // constant shading: no light takes part
    m.material_id = id;
    m.k_diffuse = 1;
    m.diffuse = colour;
    m.name = name;
    return m;
}

// An 8 x 8 checker of two colours, as B, G, R rows.
std::vector<uint8_t> checker_bgr() {
    std::vector<uint8_t> bgr;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (((x / 2) + (y / 2)) % 2 == 0)
                bgr.insert(bgr.end(), {0x30, 0xD0, 0xF0});
            else
                bgr.insert(bgr.end(), {0x90, 0x40, 0x20});
        }
    return bgr;
}

// The interactivity block: the world's start shows its background colour (the loaded background
// reaches the windows only through an action or a stop), and a left click on the orange box
// triggers "hit".
Bytes interactivity_block() {
    ActionList start;
    start.action(tag("7418"), ActionCommon{0, 1}, background_colour(kSampleBackground)).end();
    ActionList actions;
    actions.action(tag("7410"), ActionCommon{0, 2}, ActionBody().texts({"hit"}).bytes()).end();
    EventList events(0);
    events.event(0, EventRecord().data(EventData().handle(1).trailer(1, 1, "Start")).actions(start).end());
    events.event(5, EventRecord()
                        .data(EventData().handle(2).hit_targets(0, {"orange"}).trailer(1, 1, "Click"))
                        .actions(actions)
                        .end())
        .end();
    TaggedBlock block;
    block.record("72ES", events.bytes()).end();
    return block.bytes();
}

}  // namespace

Bytes sample_world() {
    MaterialFields panel = constant_material(1, {0.4f, 0.8f, 1.0f}, "panel");
    panel.tex_opacity = 0.5f;
    panel.texture_name = "checker";
    const MaterialFields orange = constant_material(2, {1.0f, 0.5f, 0.25f}, "orange");
    const MaterialFields green = constant_material(3, {0.3f, 0.85f, 0.35f}, "green");
    const MaterialFields violet = constant_material(4, {0.7f, 0.35f, 0.9f}, "violet");

    ByteWriter textures;
    textures.tag("CI24").block(ci24_record({"checker", kVersion}, 8, 8, checker_bgr()));
    textures.tag("END ");

    using tvx::fourcc;
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", kVersion)));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));                // 2
    for (const MaterialFields* m : std::initializer_list<const MaterialFields*>{&panel, &orange, &green, &violet})
        list.add(plain_record(fourcc("MATN"), 2, material_record(*m, kVersion)));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    // At the panel (13 units away) the view reaches about 5.4 units to each side.
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, box_mesh("panel", {0, 0, -3}, {4.0f, 2.6f, 0.2f}, 1))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(3, 0, box_mesh("orange", {-2.2f, -0.6f, 0}, {0.9f, 0.9f, 0.9f}, 2))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(4, 0, box_mesh("green", {0.3f, 0.9f, 1}, {0.7f, 0.7f, 0.7f}, 3))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(5, 0, box_mesh("violet", {2.4f, -0.8f, 0.5f}, {0.8f, 0.5f, 0.8f}, 4))));
    // Parents are named by their 1-based place in the list.
    const int32_t background = int32_t(list.add(plain_record(fourcc("BGND"), 0, background_group_record()))) + 1;
    list.add(plain_record(fourcc("BGDI"), background, background_record(0, int32_t(kSampleBackground))));
    list.add(plain_record(fourcc("TXTR"), 0, textures.bytes()));
    list.add(plain_record(fourcc("SMTN"), 0, interactivity_block()));
    list.end();
    WorldFileOptions o;
    o.version = kVersion;
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
