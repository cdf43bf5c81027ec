// Seed corpus of whole world files loaded into a world, written by the test world writer: a
// small scene of a dummy, a movable mesh under it and a camera, with and without an animation
// header, and with an interactivity block, in files of versions on both sides of 899.
#include "fuzz/seeds/Seeds.h"
#include "support/interact/InteractivityRecords.h"
#include "support/nodes/MovableRecords.h"
#include "support/interact/PropertyRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"

#include <string_view>

namespace {

using namespace tvxtest;

uint32_t tag(const char (&t)[5]) { return TaggedBlock::tvx_tag(t); }

// The node records are of the layout below 501, so only files of 500 carry them.
Bytes scene(const char* version, bool header, bool block) {
    RecordList list;
    if (std::string_view(version) == "0500") add_scene_records(list);
    if (header) {
        AheaFields h;
        h.ahe1 = true;
        h.ahe2 = std::pair<int16_t, int16_t>{1, 2};
        h.ahsb = AheaFields::Ahsb{4002, 3, translation16(1, 2, 3)};
        list.add(plain_record(tag("AHEA"), 0, ahea_payload(h)));
    }
    if (block) {
        const OpsbEntry props[] = {{"left", simple_property_list(2, "hits", StoredValue::integer(1))}};
        const ResourceEntry res[] = {{.name = "r.bin", .contents = {1, 2}}};
        TaggedBlock b;
        b.record("SMNH", smnh_payload(500)).record("SMOP", smop_payload(props)).record("7600", resources_payload(res)).end();
        list.add(plain_record(tag("SMTN"), 0, b.bytes()));
    }
    list.end();
    WorldFileOptions o;
    o.version = version;
    return world_file(list.bytes(), o);
}

}  // namespace

TVX_SEEDS(worldload) {
    add(scene("0500", false, false));
    add(scene("0500", true, true));
    add(scene("0899", true, false));
    add(scene("0940", true, true));
}
