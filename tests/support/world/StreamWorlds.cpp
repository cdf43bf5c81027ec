// World streams for the front-end tests.
#include "support/world/StreamWorlds.h"

#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

namespace tvxtest {

// Writes the scene records, then the optional interactivity block, then the end of the list. The
// records are built without looking at `magic` and `version`, which are only passed on as file
// options.
Bytes scene_stream_world(const std::string& magic, const std::string& version,
                         std::span<const ResourceEntry> resources) {
    RecordList list;
    add_scene_records(list);
    // With no resources the block is left out altogether, rather than written empty.
    if (!resources.empty()) {
        TaggedBlock block;
        // The block is ended before its bytes are taken, so that the record holds a finished
        // block.
        block.record("7600", resources_payload(resources)).end();
        list.add(plain_record(TaggedBlock::tvx_tag("SMTN"), 0, block.bytes()));
    }
    list.end();
    WorldFileOptions o;
    o.magic = magic;
    o.version = version;
    return world_file(list.bytes(), o);
}

Bytes scene_stream_world(const std::string& magic, const std::string& version) {
    return scene_stream_world(magic, version, {});
}

Bytes version1_stream_world() {
    OldRecord r;
    r.tag = TaggedBlock::tvx_tag("ZZZZ");
    // The text "v1" with its closing zero byte, three bytes in all.
    r.payload = {'v', '1', 0};
    WorldFileOptions o;
    o.version = "0100";
    return world_file(old_body({r}, false, true), o);
}

// Nothing is padded or cut: the result is 8 bytes long only when both strings have four
// characters.
Bytes bare_header(const std::string& magic, const std::string& version) {
    Bytes b(magic.begin(), magic.end());
    b.insert(b.end(), version.begin(), version.end());
    return b;
}

}  // namespace tvxtest
