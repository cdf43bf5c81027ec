// Test-only sample world of a few boxes and a textured panel.
#include "support/world/SampleWorld.h"

#include "fileformat/io/Bytes.h"
#include "support/scene/BoxMesh.h"
#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace tvxtest {

namespace {

constexpr const char* kVersion = "0500";

Bytes box(const char* name, Vec3 centre, Vec3 half, uint32_t material) {
    BoxMeshFields b;
    b.name = name;
    b.centre = centre;
    b.half = half;
    b.material = material;
    b.version = kVersion;
    b.face_uvs = true;
    return box_mesh_record(b);
}

// The checker: 4 x 4 cells of two colours, as B, G, R rows of kCheckerSide texels, large enough
// for the sample's Java class to paint a word onto it.
constexpr uint32_t kCheckerSide = 64;

std::vector<uint8_t> checker_bgr() {
    std::vector<uint8_t> bgr;
    constexpr uint32_t cell = kCheckerSide / 4;
    for (uint32_t y = 0; y < kCheckerSide; ++y)
        for (uint32_t x = 0; x < kCheckerSide; ++x) {
            if (((x / cell) + (y / cell)) % 2 == 0)
                bgr.insert(bgr.end(), {0x30, 0xD0, 0xF0});
            else
                bgr.insert(bgr.end(), {0x90, 0x40, 0x20});
        }
    return bgr;
}

// The interactivity block: the world's start sets its background colour, and a left click on the
// orange box changes it. With a start class, the world names it and carries its image (none when
// the image is empty).
Bytes interactivity_block(const JavaClassEntry* start_class) {
    ActionList start;
    start.action(tag("7418"), ActionCommon{0, 1}, background_colour(kSampleBackground)).end();
    ActionList actions;
    actions.action(tag("7418"), ActionCommon{0, 2}, background_colour(kSampleClickedBackground)).end();
    EventList events(0);
    events.event(0, EventRecord().data(EventData().handle(1).trailer(1, 1, "Start")).actions(start).end());
    events.event(5, EventRecord()
                        .data(EventData().handle(2).hit_targets(0, {"orange"}).trailer(1, 1, "Click"))
                        .actions(actions)
                        .end())
        .end();
    TaggedBlock block;
    if (start_class) block.record("SMJC", smjc_payload(start_class->name, {start_class, 1}));
    block.record("72ES", events.bytes()).end();
    return block.bytes();
}

Bytes world_of(const JavaClassEntry* start_class, const char* green_name) {
    MaterialFields panel = constant_material(1, {0.4f, 0.8f, 1.0f}, "panel");
    panel.tex_opacity = 0.5f;
    panel.texture_name = "checker";
    const MaterialFields orange = constant_material(2, {1.0f, 0.5f, 0.25f}, "orange");
    const MaterialFields green = constant_material(3, {0.3f, 0.85f, 0.35f}, "green");
    const MaterialFields violet = constant_material(4, {0.7f, 0.35f, 0.9f}, "violet");

    ByteWriter textures;
    textures.tag("CI24").block(ci24_record({"checker", kVersion}, kCheckerSide, kCheckerSide, checker_bgr()));
    textures.tag("END ");

    using tvx::fourcc;
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", kVersion)));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));                // 2
    for (const MaterialFields* m : std::initializer_list<const MaterialFields*>{&panel, &orange, &green, &violet})
        list.add(plain_record(fourcc("MATN"), 2, material_record(*m, kVersion)));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    // At the panel (13 units away) the view reaches about 5.4 units to each side.
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, box("panel", {0, 0, -3}, {4.0f, 2.6f, 0.2f}, 1))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(3, 0, box("orange", {-2.2f, -0.6f, 0}, {0.9f, 0.9f, 0.9f}, 2))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(4, 0, box(green_name, {0.3f, 0.9f, 1}, {0.7f, 0.7f, 0.7f}, 3))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(5, 0, box("violet", {2.4f, -0.8f, 0.5f}, {0.8f, 0.5f, 0.8f}, 4))));
    // Parents are named by their 1-based place in the list.
    const int32_t background = int32_t(list.add(plain_record(fourcc("BGND"), 0, background_group_record()))) + 1;
    list.add(plain_record(fourcc("BGDI"), background, background_record(0, int32_t(kSampleBackground))));
    list.add(plain_record(fourcc("TXTR"), 0, textures.bytes()));
    list.add(plain_record(fourcc("SMTN"), 0, interactivity_block(start_class)));
    list.end();
    WorldFileOptions o;
    o.version = kVersion;
    return world_file(list.bytes(), o);
}

}  // namespace

Bytes sample_world(std::span<const uint8_t> start_class) {
    if (start_class.empty()) return world_of(nullptr, "green");
    const JavaClassEntry entry{kSampleStartClass, Bytes(start_class.begin(), start_class.end())};
    return world_of(&entry, "green");
}

Bytes readme_example_world() {
    const JavaClassEntry entry{kReadmeStartClass, Bytes{}};
    return world_of(&entry, kReadmeBox);
}

}  // namespace tvxtest
