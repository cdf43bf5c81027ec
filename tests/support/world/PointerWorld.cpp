// Test-only world file of the player's pointer tests: two triangles and the click events on them.
#include "support/world/PointerWorld.h"

#include "fileformat/io/Bytes.h"
#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

namespace tvxtest {

namespace {

// Builds a world of two triangles side by side, with click events that ask for links, world files
// or nothing at all, depending on the options. pointer_world writes the scene and pointer_block
// the events, which find their meshes by the names "on" and "off". The hotspot option changes
// three things together: the material of "off", a hotspot record on the texture, and one more
// click event. These two numbers are the material ids that the meshes refer to.
constexpr uint32_t kPlainMaterial = 1;
constexpr uint32_t kTexturedMaterial = 2;

// A triangle at z = 0, corners in the order the camera sees as clockwise (left, top, right), of
// the material; the textured material maps the middle of its texture onto it.
Bytes triangle(const char* name, float left, float top_x, float right, uint32_t material) {
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    raw.verts = {Vec3{left, -3, 0}, Vec3{top_x, 3, 0}, Vec3{right, -3, 0}};
    // Only the textured material brings texture coordinates, one for each corner in the same order
    // as the vertices.
    if (material == kTexturedMaterial) {
        raw.has_uv = 1;
        raw.uv_ids = {0, 1, 2};
        raw.uvs = {Vec2{0.25f, 0.25f}, Vec2{0.5f, 0.75f}, Vec2{0.75f, 0.25f}};
    }
    const uint32_t materials[] = {material};
    // The node stands at the origin; the triangle's place comes from its vertices alone.
    const Bytes hunks[] = {hunk("NODE", node_record(name, translation16(0, 0, 0), 0)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

// The mouse button is not set here: the caller gives it as the event kind, 5 for left, 6 for right
// and 7 for middle. A status of 1 starts the event active, 0 inactive.
EventRecord click_event(uint32_t handle, const char* target, uint8_t status, const char* name,
                        const ActionList& actions) {
    return EventRecord().data(EventData().handle(handle).hit_targets(0, {target}).trailer(status, 1, name)).actions(actions).end();
}

EventRecord manual_event(uint32_t handle, uint8_t status, const char* name, const ActionList& actions) {
    return EventRecord().data(EventData().handle(handle).trailer(status, 1, name)).actions(actions).end();
}

Bytes pointer_block(const PointerWorldOptions& o) {
    ActionList on_left;
    // Without a target the action carries one text instead of two, which keeps "no target"
    // distinct from an empty one.
    if (o.on_target)
        on_left.action(tag("7409"), ActionCommon{0, 1}, ActionBody().texts({o.on_url, *o.on_target}).bytes());
    else
        on_left.action(tag("7409"), ActionCommon{0, 1}, ActionBody().texts({o.on_url}).bytes());
    on_left.end();
    ActionList on_right;
    on_right.action(tag("7419"), ActionCommon{0, 2}, ActionBody().texts({o.world_url}).bytes()).end();
    ActionList on_middle;
    // No event in this block is named "Nothing", so the trigger names an event that the world does
    // not define.
    on_middle.action(tag("7410"), ActionCommon{0, 3}, ActionBody().texts({"Nothing"}).bytes()).end();
    ActionList off_left;
    off_left.action(tag("7409"), ActionCommon{0, 4}, ActionBody().texts({"off.html"}).bytes()).end();

    ActionList spot_left;
    spot_left.action(tag("7410"), ActionCommon{0, 5}, ActionBody().texts({"Nothing"}).bytes()).end();

    EventList events(7);
    events.event(5, click_event(1, "on", 1, "OnLeft", on_left))
        .event(6, click_event(2, "on", 1, "OnRight", on_right))
        .event(7, click_event(3, "on", 1, "OnMiddle", on_middle))
        .event(5, click_event(4, "off", o.off_enabled ? 1 : 0, "OffLeft", off_left))
        .event(3, manual_event(5, 1, "Manual", ActionList().java_callback(ActionCommon{0, 6}, "Main", "onManual").end()))
        .event(3, manual_event(6, 0, "Sleeping", ActionList().end()));
    // Added last, so the other events keep their places and handles whether or not the hotspot is
    // there.
    if (o.hotspot) events.event(5, click_event(7, "spot", 1, "SpotLeft", spot_left));
    events.end();
    TaggedBlock block;
    // The hotspot before the events: their targets must name nodes that exist.
    if (o.hotspot) {
        TxhbFields spot;
        // Must match the texture's name in pointer_world, since the hotspot lies on that texture
        // and not on a mesh.
        spot.texture = "wall";
        spot.name = "spot";
        spot.id = 9;
        // From -0.5 with a size of 2 the rectangle reaches to 1.5 both ways, well around the 0.25
        // to 0.75 that the triangle shows.
        spot.u = -0.5f;
        spot.v = -0.5f;
        spot.w = 2.0f;
        spot.h = 2.0f;
        block.record("TXHS", txhs_payload({txhb_hunk(spot)}));
    }
    block.record("72ES", events.bytes()).end();
    return block.bytes();
}

}  // namespace

Bytes pointer_world(const PointerWorldOptions& options) {
    const MaterialFields orange = constant_material(kPlainMaterial, {1.0f, 0.5f, 0.25f}, "orange");

    // A copy of the plain material, so the two share their colour and shading and differ in id,
    // name and texture.
    MaterialFields textured = orange;
    textured.material_id = kTexturedMaterial;
    textured.name = "walled";
    textured.texture_name = "wall";
    // Two rows of two texels, blue, green, red bytes.
    const uint8_t texels[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};

    using tvx::fourcc;
    RecordList list;
    // The three groups come first because later records name them as parents 1, 2 and 3 by their
    // place in the list.
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    list.add(plain_record(fourcc("TXTR"), 0, {}));                                   // 3
    list.add(plain_record(fourcc("CI24"), 3, ci24_record(TextureName("wall"), 2, 2, texels)));
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));
    // Written even without the hotspot; then no mesh uses it.
    list.add(plain_record(fourcc("MATN"), 2, material_record(textured, "0500")));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    // Pixel (13, 40) is about (-2.5, -1.0) in the plane; at that height the triangle spans roughly
    // -3.5 to -1.5.
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, triangle("on", -4.0f, -2.5f, -1.0f, kPlainMaterial))));
    list.add(plain_record(fourcc("MMES"), 1,
                          mmes_old_payload(3, 0, triangle("off", 1.0f, 2.5f, 4.0f,
                                                          options.hotspot ? kTexturedMaterial : kPlainMaterial))));
    // Follows the meshes, since click targets must name nodes that exist.
    list.add(plain_record(fourcc("SMTN"), 0, pointer_block(options)));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
