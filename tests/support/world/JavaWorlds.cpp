// Worlds for the Java bridge's tests.
#include "support/world/JavaWorlds.h"

#include "support/interact/EventRecords.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

namespace tvxtest {

Bytes java_start_world(std::string_view startclass) {
    // The world names its start class among its classes with an empty image: an empty class is
    // never served, so the class itself comes from the page's code base.
    const JavaClassEntry entry{startclass, Bytes{}};
    return java_carrying_world(startclass, {&entry, 1});
}

Bytes java_carrying_world(std::string_view startclass, std::span<const JavaClassEntry> classes) {
    RecordList list;
    add_scene_records(list);
    TaggedBlock block;
    block.record("SMJC", smjc_payload(startclass, classes)).end();
    list.add(plain_record(TaggedBlock::tvx_tag("SMTN"), 0, block.bytes()));
    list.end();
    return world_file(list.bytes(), WorldFileOptions{});
}

Bytes java_callback_world(std::string_view java_class, std::string_view method, std::string_view reply_url,
                          std::string_view reply_target) {
    constexpr int32_t kWorldStart = 0, kManual = 3;
    ActionList begin;
    begin.java_callback(ActionCommon{0, 1}, java_class, method).end();
    ActionList reply;
    reply.action(tag("7409"), ActionCommon{0, 2}, ActionBody().texts({reply_url, reply_target}).bytes()).end();
    EventList events(3);
    events.event(kWorldStart, EventRecord().data(EventData().handle(1).trailer(1, 1, "Begin")).actions(begin).end())
        .event(kManual, EventRecord().data(EventData().handle(2).trailer(1, 1, "Reply")).actions(reply).end())
        .end();

    RecordList list;
    add_scene_records(list);
    TaggedBlock block;
    block.record("72ES", events.bytes()).end();
    list.add(plain_record(TaggedBlock::tvx_tag("SMTN"), 0, block.bytes()));
    list.end();
    return world_file(list.bytes(), WorldFileOptions{});
}

}  // namespace tvxtest
