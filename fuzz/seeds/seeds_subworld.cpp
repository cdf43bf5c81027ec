// Seed corpus of downloaded sub-world files, written by the test world writer: the wrapped scene
// alone and with events, definitions and an unknown record in its interactivity block.
#include "fuzz/seeds/Seeds.h"
#include "support/interact/EventRecords.h"
#include "support/world/SubWorldFiles.h"
#include "support/world/SubWorldRecords.h"

namespace {

using namespace tvxtest;

// Puts the given block behind the same wrapped scene each time, so the seeds built with it differ
// only in that block.
Bytes wrapped(const TaggedBlock& block) {
    RecordList list;
    add_wrapped_scene_records(list);
    return scene_file(list, block);
}

Bytes click_events() {
    ActionList actions;
    // The second number of ActionCommon runs from 1 to 4, so no two actions share it. Two actions
    // carry the text "Inner", the name given to the WRLD record in the last two seeds.
    actions.action(tag("7429"), ActionCommon{0, 1}, ActionBody().texts({}).u8(0).bytes());
    actions.action(tag("7420"), ActionCommon{0, 2, -1, -1, 1}, ActionBody().texts({"left"}).u8(0).bytes());
    actions.action(tag("7471"), ActionCommon{0, 3}, ActionBody().texts({"Inner"}).bytes());
    actions.action(tag("7473"), ActionCommon{0, 4}, ActionBody().texts({"Inner"}).u8(1).u8(0).bytes());
    EventList list(5);
    list.event(5, EventRecord()
                      .data(EventData().handle(1).hit_targets(0, {"rig"}).trailer(1, 1, "Click"))
                      .actions(actions.end())
                      .end());
    // The second event has handle 2 and a key list, but no actions.
    list.event(19, EventRecord().data(EventData().handle(2).keys(0, {13}).trailer(1, 1, "Key")).end());
    return list.end().bytes();
}

}  // namespace

TVX_SEEDS(subworld) {
    add(wrapped(TaggedBlock()));
    TaggedBlock events;
    events.record("72ES", click_events()).end();
    add(wrapped(events));
    TaggedBlock everything;
    // The unknown ZZZZ record stands after the known ones and before the end.
    everything.record("WRLD", subworld_payload({.name = "Inner", .url = "inner.zo", .limit = 1, .max_instances = 2}))
        .record("72ES", click_events())
        .record("ZZZZ", Bytes{1, 2, 3})
        .end();
    add(wrapped(everything));
    // The full block once more, but after an empty record list, so the file has events and
    // definitions without the scene records.
    RecordList empty;
    add(scene_file(empty, everything));
}
