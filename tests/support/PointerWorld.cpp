// Test-only world file of the player's pointer tests: two triangles and the click events on them.
#include "support/PointerWorld.h"

#include "fileformat/Bytes.h"
#include "support/EventRecords.h"
#include "support/InteractivityRecords.h"
#include "support/MeshRecords.h"
#include "support/MovableRecords.h"
#include "support/RecordWriter.h"
#include "support/SceneRecords.h"
#include "support/WorldFile.h"
#include "support/WorldTwinScene.h"

namespace tvxtest {

namespace {

// A triangle at z = 0, corners in the order the camera sees as clockwise (left, top, right).
Bytes triangle(const char* name, float left, float top_x, float right) {
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    raw.verts = {Vec3{left, -3, 0}, Vec3{top_x, 3, 0}, Vec3{right, -3, 0}};
    // The one face refers to material id 1, the id that pointer_world gives its orange material;
    // the two must change together.
    const uint32_t materials[] = {1};
    const Bytes hunks[] = {hunk("NODE", node_record(name, translation16(0, 0, 0), 0)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

// The target is a mesh's node name, so it must match a name passed to triangle(). The status goes
// into the event's trailer: pointer_block passes 1 for an enabled event and 0 for a disabled one.
EventRecord click_event(uint32_t handle, const char* target, uint8_t status, const char* name,
                        const ActionList& actions) {
    return EventRecord().data(EventData().handle(handle).hit_targets(0, {target}).trailer(status, 1, name)).actions(actions).end();
}

// Has no hit targets and an action list that is ended at once, so no click on a mesh is tied to it
// and it carries no action.
EventRecord manual_event(uint32_t handle, uint8_t status, const char* name) {
    return EventRecord().data(EventData().handle(handle).trailer(status, 1, name)).actions(ActionList().end()).end();
}

Bytes pointer_block(const PointerWorldOptions& o) {
    ActionList on_left;
    // Without a target the action carries one text, not an empty second one, so a missing target
    // and an empty target give different records.
    if (o.on_target)
        on_left.action(tag("7409"), ActionCommon{0, 1}, ActionBody().texts({o.on_url, *o.on_target}).bytes());
    else
        on_left.action(tag("7409"), ActionCommon{0, 1}, ActionBody().texts({o.on_url}).bytes());
    on_left.end();
    ActionList on_right;
    on_right.action(tag("7419"), ActionCommon{0, 2}, ActionBody().texts({o.world_url}).bytes()).end();
    ActionList on_middle;
    on_middle.action(tag("7410"), ActionCommon{0, 3}, ActionBody().texts({"Nothing"}).bytes()).end();
    ActionList off_left;
    off_left.action(tag("7409"), ActionCommon{0, 4}, ActionBody().texts({"off.html"}).bytes()).end();

    // Kind 5 carries the left clicks, 6 the right, 7 the middle and 3 the manual events. Handles
    // run from 1 to 6 in the order of the list, and each is used once.
    EventList events(5);
    events.event(5, click_event(1, "on", 1, "OnLeft", on_left))
        .event(6, click_event(2, "on", 1, "OnRight", on_right))
        .event(7, click_event(3, "on", 1, "OnMiddle", on_middle))
        .event(5, click_event(4, "off", o.off_enabled ? 1 : 0, "OffLeft", off_left))
        .event(3, manual_event(5, 1, "Manual"))
        .event(3, manual_event(6, 0, "Sleeping"))
        .end();
    TaggedBlock block;
    block.record("72ES", events.bytes()).end();
    return block.bytes();
}

}  // namespace

Bytes pointer_world(const PointerWorldOptions& options) {
    MaterialFields orange;
    orange.render_method = 2;  // constant shading: no light takes part
    orange.material_id = 1;
    orange.k_diffuse = 1;
    orange.diffuse = {1.0f, 0.5f, 0.25f};
    orange.name = "orange";

    using tvx::fourcc;
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    // The second argument is the parent's 1-based place in the list: 2 is the material group and 1
    // the scene group. Those two records must therefore stay first, in this order.
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    // "on" covers x from -4 to -1 and "off" x from 1 to 4, so the middle of the view, where the
    // camera at x = 0 looks, lies on neither triangle.
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, triangle("on", -4.0f, -2.5f, -1.0f))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(3, 0, triangle("off", 1.0f, 2.5f, 4.0f))));
    list.add(plain_record(fourcc("SMTN"), 0, pointer_block(options)));
    list.end();
    WorldFileOptions o;
    // The same version as the one passed to the node group and material records above; change them
    // together.
    o.version = "0500";
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
