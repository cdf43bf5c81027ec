// Test-only worlds of the engine utilities' Java tests.
#include "support/world/UtilWorld.h"

#include "fileformat/io/Bytes.h"
#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/interact/SelectionRecords.h"
#include "support/media/SoundRecords.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

#include <string_view>

namespace tvxtest {

namespace {

using tvx::fourcc;

// No closing zero is added, so "12" gives exactly 2 bytes, which keeps the resource sizes equal to
// the text lengths.
Bytes text_bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Puts the data first, then the actions, then the properties if there are some, and ends the
// record. A null `properties` writes no property part at all. `status` is 1 for an active event
// and 0 for an inactive one, and `actions` must already be ended.
EventRecord manual_event(uint32_t handle, uint8_t status, const char* name, const ActionList& actions,
                         const Bytes* properties = nullptr) {
    EventRecord e;
    e.data(EventData().handle(handle).trailer(status, 1, name)).actions(actions);
    if (properties) e.properties(*properties);
    return e.end();
}

// An action list of one "send message to host" action with the text.
ActionList message_action(int32_t id, const char* text) {
    // The list comes back already ended, so it holds this one action and goes straight into an
    // event.
    ActionList list;
    list.action(tag("7442"), ActionCommon{0, id}, ActionBody().texts({text}).bytes()).end();
    return list;
}

// In the flags, 8 makes the property visible to Java and 6 makes it editable; 14 is both together.
PropertyRecord value_property(const char* name, const StoredValue& v, uint8_t flags) {
    return PropertyRecord().value(name, v, flags).end();
}

Bytes left_properties() {
    // The matrix is written row by row with the translation in the last column, so elements 3, 7
    // and 11 hold 4, 5 and 6.
    const std::array<float, 16> pose = {1, 0, 0, 4, 0, 1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 1};
    PropertyList list;
    list.property(kStoredInteger, value_property("count", StoredValue::integer(42), 14))
        .property(kStoredFloat, value_property("ratio", StoredValue::real(2.5f), 14))
        .property(kStoredBool, value_property("on", StoredValue::boolean(1), 14))
        .property(kStoredString, value_property("label", StoredValue::text("hello"), 14))
        .property(kStoredVector, value_property("dir", StoredValue::vector(1, 2, 3), 14))
        .property(kStoredQuaternion, value_property("turn", StoredValue::quaternion(0, 0, 0, 1), 14))
        .property(kStoredMatrix, value_property("pose", StoredValue::matrix(pose), 14))
        .property(kStoredFloat, value_property("fixed", StoredValue::real(1.5f), 8))
        .property(kStoredInteger, value_property("secret", StoredValue::integer(7), 6))
        .end();
    return list.bytes();
}

Bytes spin_properties() {
    PropertyList list;
    list.property(kStoredFloat, value_property("speed", StoredValue::real(3.0f), 14))
        .property(kStoredInteger, value_property("hidden", StoredValue::integer(1), 6))
        .end();
    return list.bytes();
}

Bytes beep_properties() {
    PropertyList list;
    list.property(kStoredInteger, value_property("volume", StoredValue::integer(5), 14))
        .property(kStoredBool, value_property("muted", StoredValue::boolean(0), 6))
        .end();
    return list.bytes();
}

// Builds the contents of the interactivity block for util_world. It refers to that scene by node
// name ("left") and by node id (2 and 5), so renaming or renumbering nodes there means changing
// this block as well.
Bytes util_block() {
    TaggedBlock block;
    const OpsbEntry opsb[] = {{.node = "left", .properties = left_properties()}};
    block.record("SMOP", smop_payload(opsb));

    const Bytes spin = spin_properties();
    EventList events(10);
    // The first argument of each event call is the kind: 3 for manual, 5 for a left click. The
    // handles 11 to 15 follow the list order, which the header documents.
    events.event(3, manual_event(11, 1, "Spin", ActionList().end(), &spin))
        .event(3, manual_event(12, 0, "Asleep", ActionList().end()))
        .event(5, EventRecord()
                      .data(EventData().handle(13).hit_targets(0, {"left"}).trailer(1, 1, "Clicker"))
                      .actions(ActionList().end())
                      .end())
        .event(3, manual_event(14, 1, "Done", message_action(1, "done")))
        .event(3, manual_event(15, 1, "Hello", message_action(2, "hello")))
        .end();
    block.record("72ES", events.bytes());

    // The fields not set here keep their defaults: no file name, a limit of 0 and one instance at
    // most.
    Wrl1Fields extra;
    extra.name = "Extra";
    extra.url = kSubWorldUrl;
    extra.id = 1;
    block.record("WRLD", subworld_payload(extra));

    const Bytes beep_props = beep_properties();
    // The sound's properties are a second record in the same body, after the wave itself, which
    // ties them to "beep".
    const Bytes beep_records[] = {raw_sound_record("beep", "beep.wav", wave_file(1, 8000, 8, counting_bytes(16))),
                                  sound_properties_record(beep_props)};
    const SoundListEntry sounds[] = {{false, sound_record_body(beep_records)}};
    block.record("7400", sound_list_payload(sounds));

    // The order within each pair of equal names matters. The second "notes.txt" has 4 bytes after
    // 8 and the second "tiny.dat" has 6 after 2, so one file ends up shorter than its first entry
    // and the other longer. Swapping a pair would swap the two cases.
    const ResourceEntry resources[] = {
        {.name = "logo.bin", .contents = counting_bytes(kLogoSize)},
        {.name = "notes.txt", .contents = text_bytes("abcdefgh")},
        {.name = "notes.txt", .contents = text_bytes("wxyz")},
        {.name = "tiny.dat", .contents = text_bytes("12")},
        {.name = "tiny.dat", .contents = text_bytes("345678")},
    };
    block.record("7600", resources_payload(resources));

    // These are node ids, not record indices: 2 is "left" and 5 is "arm". The selection's own id,
    // 6, is the next one free after the nodes' 1 to 5.
    const int32_t members[] = {2, 5};
    block.record("NSCN", nscn_payload("pair", 6, members));
    block.end();
    return block.bytes();
}

}  // namespace

// Parents are given by record index, counted from 1 in the order of the add calls, as the numbers
// at the line ends show. The images name 3, the material 2, "rig" and the cameras 1, and "left"
// and "arm" name 8. A record added before "rig" would shift its index, and the two children would
// need the new number.
Bytes util_world() {
    const MaterialFields orange = constant_material(1, {1.0f, 0.5f, 0.25f}, "orange");

    RecordList list;
    list.add(plain_record(fourcc("OBJ "), 0, node_group_record("scene", "0500")));  // 1
    list.add(plain_record(fourcc("MAT "), 0, material_group_record()));              // 2
    list.add(plain_record(fourcc("TXTR"), 0, {}));                                   // 3
    list.add(plain_record(fourcc("CI32"), 3, ci32_record(TextureName("bricks"), kBricksWidth, kBricksHeight, kBricksTexels)));
    list.add(plain_record(fourcc("CI32"), 3,
                          ci32_record(TextureName("stripes"), kStripesWidth, kStripesHeight, kStripesTexels)));
    list.add(plain_record(fourcc("CI32"), 3, ci32_record(TextureName("sky"), kSkyWidth, kSkyHeight, kSkyTexels)));
    list.add(plain_record(fourcc("MATN"), 2, material_record(orange, "0500")));  // 7
    list.add(plain_record(fourcc("DMMY"), 1,
                          movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0))));  // 8
    // "left" is record 9 but has the node id 2; the selection and the property block go by id and
    // name, not by this index.
    list.add(plain_record(fourcc("MMES"), 8,
                          mmes_old_payload(2, 0, triangle_mesh_body("left", translation16(0, 0, 2), WorldTwinScene::kLeftVerts))));
    list.add(plain_record(fourcc("DMMY"), 8,
                          movable_node_payload(node_record("arm", translation16(0, 1, 0), 0), movable_record(5, 0))));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(3, 0, "cam", translation16(0, 0, 10))));
    list.add(plain_record(fourcc("CMRA"), 1, cmra_old_payload(4, 0, "cam2", translation16(0, 0, 20))));
    // The block stands at the top level and comes after the nodes that it names.
    list.add(plain_record(fourcc("SMTN"), 0, util_block()));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

// Starts from the wrapped scene and adds a texture and two events. "bricks" and "Spin" also exist
// in util_world with other contents: there the texture is 2 x 2 and "Spin" has no actions, here it
// is 2 x 1 and "Spin" sends a message. A lookup by name can thus be told apart by world.
Bytes util_subworld() {
    RecordList list;
    add_wrapped_scene_records(list);                     // 1 to 5
    // add_wrapped_scene_records adds five records, so this group is number 6, the parent that the
    // image below names. A change in the number of wrapped records must be followed here.
    list.add(plain_record(fourcc("TXTR"), 0, {}));       // 6
    const uint32_t texels[] = {0xFF010203, 0xFF040506};
    list.add(plain_record(fourcc("CI32"), 6, ci32_record(TextureName("bricks"), 2, 1, texels)));
    EventList events(10);
    // The handles 21 and 22 do not overlap the 11 to 15 of util_world.
    events.event(3, manual_event(21, 1, "Wave", message_action(1, "Wave")))
        .event(3, manual_event(22, 1, "Spin", message_action(2, "Spin")))
        .end();
    TaggedBlock block;
    // The block is ended here but the list is not, because scene_file adds the block's record to
    // the list and then ends it.
    block.record("72ES", events.bytes()).end();
    return scene_file(list, block);
}

}  // namespace tvxtest
