// World streams for the front-end tests.
#include "support/StreamWorlds.h"

#include "support/RecordWriter.h"
#include "support/WorldFile.h"
#include "support/WorldTwinScene.h"

#include <algorithm>

namespace tvxtest {

// Builds whole worlds by collecting records and handing them to world_file with the chosen header,
// while bare_header joins only the magic and the version. plan_writes knows nothing of the
// contents and just splits a byte count.
Bytes scene_stream_world(const std::string& magic, const std::string& version,
                         std::span<const ResourceEntry> resources) {
    RecordList list;
    add_scene_records(list);
    // Without resources no interactivity record is written at all, rather than an empty one.
    if (!resources.empty()) {
        TaggedBlock block;
        block.record("7600", resources_payload(resources)).end();
        list.add(plain_record(TaggedBlock::tvx_tag("SMTN"), 0, block.bytes()));
    }
    list.end();
    WorldFileOptions o;
    o.magic = magic;
    o.version = version;
    return world_file(list.bytes(), o);
}

Bytes version1_stream_world() {
    OldRecord r;
    r.tag = TaggedBlock::tvx_tag("ZZZZ");
    r.payload = {'v', '1', 0};
    WorldFileOptions o;
    o.version = "0100";
    return world_file(old_body({r}, false, true), o);
}

Bytes bare_header(const std::string& magic, const std::string& version) {
    Bytes b(magic.begin(), magic.end());
    b.insert(b.end(), version.begin(), version.end());
    return b;
}

std::vector<size_t> plan_writes(size_t total, std::span<const size_t> sizes) {
    std::vector<size_t> plan;
    size_t k = 0;
    for (size_t done = 0; done < total;) {
        size_t n = sizes.empty() ? total : sizes[std::min(k, sizes.size() - 1)];
        // Raising 0 to 1 keeps the loop moving, and the cut stops it at the total: 10 bytes with
        // sizes {3, 5} give 3, 5, 2.
        n = std::min(std::max<size_t>(n, 1), total - done);
        plan.push_back(n);
        done += n;
        ++k;
    }
    return plan;
}

}  // namespace tvxtest
