// Worlds for the Java bridge's tests.
#include "support/JavaWorlds.h"

#include "support/InteractivityRecords.h"
#include "support/RecordWriter.h"
#include "support/WorldFile.h"
#include "support/WorldTwinScene.h"

namespace tvxtest {

Bytes java_start_world(std::string_view startclass) {
    RecordList list;
    add_scene_records(list);
    // The world names its start class among its classes with an empty image: an empty class is
    // never served, so the class itself comes from the page's code base.
    const JavaClassEntry entry{startclass, Bytes{}};
    TaggedBlock block;
    block.record("SMJC", smjc_payload(startclass, {&entry, 1})).end();
    list.add(plain_record(TaggedBlock::tvx_tag("SMTN"), 0, block.bytes()));
    list.end();
    return world_file(list.bytes(), WorldFileOptions{});
}

}  // namespace tvxtest
