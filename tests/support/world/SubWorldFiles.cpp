// Test-only whole sub-world files.
#include "support/world/SubWorldFiles.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/io/Stream.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/nodes/MovableRecords.h"
#include "support/scene/SceneRecords.h"
#include "support/fileformat/WorldFile.h"
#include "support/world/WorldTwinScene.h"
#include "world/core/World.h"

namespace tvxtest {

// The second argument of plain_record is the parent's index, counted from 1 in the order of the
// add calls, with 0 for the top. The first number of movable_record is the node's id, which is
// separate: "rig" has index 2 but id 1. Inserting or moving a record shifts the later indices and
// the parents that refer to them.
void add_wrapped_scene_records(RecordList& list) {
    using tvx::fourcc;
    list.add(plain_record(fourcc("DMMY"), 0,
                          movable_node_payload(node_record(kWrapperName, translation16(1, 0, 0), 0), movable_record(9, 0))));
    list.add(plain_record(fourcc("DMMY"), 1,
                          movable_node_payload(node_record("rig", translation16(5, 0, 0), 0), movable_record(1, 0))));
    list.add(plain_record(fourcc("MMES"), 2,
                          mmes_old_payload(2, 0, triangle_mesh_body("left", translation16(0, 0, 2), WorldTwinScene::kLeftVerts))));
    // The camera takes index 4 although it stands outside the wrapper; "bone" after it still names
    // 2, "rig", as its parent.
    list.add(plain_record(fourcc("CMRA"), 0, cmra_old_payload(3, 0, "cam", translation16(0, 0, -10))));
    list.add(plain_record(fourcc("BNEY"), 2,
                          movable_node_payload(node_record("bone", translation16(0, 1, 0), 0), movable_record(4, 0))));
}

// Ends the caller's list itself, so the list must come in without its end and can take no more
// records afterwards. A block that holds bytes must already be ended.
Bytes scene_file(RecordList& list, const TaggedBlock& block) {
    if (!block.bytes().empty()) list.add(plain_record(tvx::fourcc("SMTN"), 0, block.bytes()));
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

int32_t load_world_file(SWworld& world, const Bytes& file) {
    world.begindownload(tvx::fourcc("0940"));
    CTvx_Stream pipe;
    feed_pipe(pipe, file, 4096);
    // The whole file is fed to the pipe before Load starts reading from it.
    const int32_t status = world.getobj()->Load(&pipe, tvx::fourcc("0940"), tvx::fourcc("TvxF"));
    // Called on failure too, with false, so that the begindownload above is matched either way.
    world.enddownload(status == 0);
    return status;
}

}  // namespace tvxtest
