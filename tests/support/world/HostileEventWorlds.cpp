// Test-only hostile worlds of events and sub-worlds.
#include "support/world/HostileEventWorlds.h"

#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"
#include "support/world/WorldTwinScene.h"

#include <string>

namespace tvxtest {

namespace {

// Builds world files that are small to write but costly to run, either by loading sub-worlds
// repeatedly or by triggering very many events by name. Each builder fills an action list, puts it
// into an event, wraps the event list in an interactivity block and lets world_with_block add the
// common scene. hostile_event_fixtures pairs the results with names for a table-driven test.
constexpr int32_t kWorldStepKind = 2;
constexpr int32_t kManualKind = 3;

// A "Load World" body: the definition, the root node (none), then the tail with no placement.
Bytes load_world_body(std::string_view definition) {
    ActionBody b;
    b.texts({definition}).str("").u32(0).u8(0).u8(0);
    for (int i = 0; i < 16; ++i) b.f32(0.0f);
    return b.bytes();
}

Bytes world_with_block(const TaggedBlock& block) {
    RecordList scene;
    add_scene_records(scene);
    return scene_file(scene, block);
}

}  // namespace

// Each action loads the same definition, so its text "Self" must equal the name in the "WRLD"
// record. The world contains itself only if `url` leads back to the file made here, as the
// fixtures intend by using their own name plus ".zo".
Bytes self_loading_world(std::string_view url, int loads, int32_t event_kind) {
    ActionList actions;
    for (int i = 0; i < loads; ++i) actions.action(tag("7471"), ActionCommon{0, i + 1}, load_world_body("Self"));
    EventList list(loads + 1);
    list.event(event_kind, EventRecord().data(EventData().handle(2).trailer(1, 1, "Go")).actions(actions.end()).end());
    TaggedBlock block;
    block.record("72ES", list.end().bytes());
    block.record("WRLD", subworld_payload({.name = "Self", .url = url, .file = "self"}));
    block.end();
    return world_with_block(block);
}

// Handles of the named events start at 10, which keeps them apart from the stepping event's 5.
// `events` must be above zero when there are triggers, because it is the divisor that picks the
// names.
Bytes trigger_lookup_world(int events, int triggers) {
    EventList list(triggers + 1);
    for (int i = 0; i < events; ++i)
        list.event(kManualKind, EventRecord()
                                    .data(EventData().handle(uint32_t(i) + 10).trailer(1, 1, "E" + std::to_string(i)))
                                    .end());
    ActionList actions;
    // Names are used in rotation: 3 events and 5 triggers give E0, E1, E2, E0, E1.
    for (int i = 0; i < triggers; ++i)
        actions.action(tag("7410"), ActionCommon{0, i + 1}, ActionBody().texts({"E" + std::to_string(i % events)}).bytes());
    list.event(kWorldStepKind, EventRecord().data(EventData().handle(5).trailer(1, 1, "Step")).actions(actions.end()).end());
    TaggedBlock block;
    block.record("72ES", list.end().bytes());
    block.end();
    return world_with_block(block);
}

// With equal counts each trigger names a different event, so no single lookup result serves twice
// within a step.
std::vector<HostileFixture> hostile_event_fixtures() {
    return {
        {"subworld_self_x100", self_loading_world("subworld_self_x100.zo", 100, 0), 0},
        {"subworld_self_8_a_step", self_loading_world("subworld_self_8_a_step.zo", 8, kWorldStepKind), 0},
        {"events_12000_triggers", trigger_lookup_world(12000, 12000), 0},
    };
}

}  // namespace tvxtest
