// Test-only world file of a running scene with one clickable triangle.
#include "support/world/ClickableWorld.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/scene/MeshRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/media/SoundRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "world/core/World.h"

namespace tvxtest {

// Builds complete world files in memory around one triangle mesh and loads such files into an
// engine world. Each builder assembles an action list, wraps it with click_block into the
// interactivity block, and adds that block last to a record list holding the node group, material,
// camera and mesh. world_file then turns the list into the final bytes. Records name their parent
// by its 1-based position in the list, so inserting or moving a record means renumbering the
// parents after it. The still and the animated world share the mesh, the click event and the
// camera.
Bytes clickable_triangle_mesh() {
    MrawFields raw;
    raw.corner_counts = {3};
    raw.vertex_ids = {0, 1, 2};
    raw.verts = {Vec3{-5, -5, 0}, Vec3{0, 5, 0}, Vec3{5, -5, 0}};
    const uint32_t materials[] = {1};
    const Bytes hunks[] = {hunk("NODE", node_record("tri", translation16(0, 0, 0), 0)), hunk("MRAW", mraw_payload(raw)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

namespace {

// The interactivity block: a left-click event on "tri" running the actions, and with a sound
// codec record a sound list holding it.
Bytes click_block(const ActionList& actions, std::span<const uint8_t> sound_record = {}) {
    EventList events(0);
    events.event(5, EventRecord()
                        .data(EventData().handle(1).hit_targets(0, {"tri"}).trailer(1, 1, "Click"))
                        .actions(actions)
                        .end())
        .end();
    TaggedBlock block;
    // Without a sound record the "7400" record is left out entirely instead of being written as an
    // empty list.
    if (!sound_record.empty()) {
        const SoundListEntry sounds[] = {
            {false, sound_record_body(std::vector<Bytes>{Bytes(sound_record.begin(), sound_record.end())})}};
        block.record("7400", sound_list_payload(sounds));
    }
    block.record("72ES", events.bytes()).end();
    return block.bytes();
}

}  // namespace

// An empty bell yields an empty record, which click_block takes as no sound list; a play action
// would still name "Bell".
Bytes clickable_world(ClickAction action, std::span<const uint8_t> bell) {
    return clickable_world_with_sound(action, bell.empty() ? Bytes{} : raw_sound_record("Bell", "bell.wav", bell));
}

// The action only decides what the event's list contains; the scene records are the same for each
// choice. Texts must match names used elsewhere: "tri" is the mesh node, and "Bell" is the name
// clickable_world gives its sound.
Bytes clickable_world_with_sound(ClickAction action, std::span<const uint8_t> sound_record) {
    const MaterialFields orange = constant_material(1, {1.0f, 0.5f, 0.25f}, "orange");
    ActionList actions;
    if (action == ClickAction::kHide)
        actions.action(tag("7420"), ActionCommon{0, 1}, ActionBody().texts({"tri"}).u8(0).bytes()).end();
    else if (action == ClickAction::kPlaySound)
        actions.action(tag("7407"), ActionCommon{0, 1}, ActionBody().texts({"Bell"}).u8(0).i32(1).u32(0).u32(0).bytes())
            .end();
    else
        actions.action(tag("7410"), ActionCommon{0, 1}, ActionBody().texts({"hit"}).bytes()).end();

    using tvx::fourcc;
    // The second argument of plain_record is the parent's position, 0 for none: the camera and
    // mesh hang under record 1, the material under record 2.
    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    list.add(plain_record(fourcc("MMES"), 1, mmes_old_payload(2, 0, clickable_triangle_mesh())));
    list.add(plain_record(fourcc("SMTN"), 0, click_block(actions, sound_record)));
    list.end();
    WorldFileOptions o;
    // The same version string goes to the node group and material writers above, so the header and
    // the record layouts have to change together.
    o.version = "0500";
    return world_file(list.bytes(), o);
}

// The whole file is in the pipe before Load starts, so the loader never waits for data. The
// download is ended after a failed load too, with false for any status but 0, and the caller still
// gets the status itself.
int32_t load_as_front_end(SWworld& world, std::span<const uint8_t> file) {
    world.begindownload(tvx::fourcc("0940"));
    CTvx_Stream pipe;
    feed_pipe(pipe, file, 1000);
    const int32_t status = world.getobj()->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    world.enddownload(status == 0);
    return status;
}

Bytes animated_world(AnimatedAction action, int32_t keyframes, std::span<const uint8_t> mebk_payload,
                     std::span<const uint8_t> channel_record) {
    const MaterialFields orange = constant_material(1, {1.0f, 0.5f, 0.25f}, "orange");
    ByteWriter body;
    // The channel record follows the target text directly inside the same action body, unchanged,
    // so the caller must pass it already encoded.
    body.raw(ActionBody().texts({"tri"}).bytes()).raw(channel_record);
    ActionList actions;
    actions.action(tag(action == AnimatedAction::kPlay ? "7448" : "7449"), ActionCommon{0, 1}, body.bytes()).end();
    AheaFields header;
    header.ahsb = AheaFields::Ahsb{4000, -1, kIdentity16};

    using tvx::fourcc;
    // The header record takes position 1, which moves each parent up by one compared with the
    // still world: the node group is 2 and the material group 3.
    RecordList list;
    list.add(plain_record(fourcc("AHEA"), 0, ahea_payload(header)));                  // 1
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 2
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 3
    list.add(plain_record(fourcc("MATN"), 3, material_record(orange, "0500")));
    list.add(plain_record(fourcc("CMRA"), 2, cmra_old_payload(1, 0, "cam", translation16(0, 0, 10))));
    // The keyframe count goes into the mesh record, where the still world writes 0.
    list.add(plain_record(fourcc("MMES"), 2, mmes_old_payload(2, keyframes, clickable_triangle_mesh())));
    list.add(plain_record(fourcc("MEBK"), 0, Bytes(mebk_payload.begin(), mebk_payload.end())));
    // No sound record is passed, so this block holds the event list alone.
    list.add(plain_record(fourcc("SMTN"), 0, click_block(actions)));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

}  // namespace tvxtest
