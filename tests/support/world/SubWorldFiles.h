// Test-only whole sub-world files: a scene wrapped in the exporter's wrapper dummy, with the
// interactivity block the test gives, as the front end would download them.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/RecordWriter.h"

class SWworld;

namespace tvxtest {

// The wrapper's name, as the exporter writes it.
inline constexpr const char* kWrapperName = "11Fof80Ekdsihlr19";

// The records of a wrapped scene in the layout of version 500: the wrapper dummy (index 1) at
// (1, 0, 0) holding the dummy "rig" (index 2, id 1) at (5, 0, 0), which holds the movable mesh
// "left" (index 3, id 2) at (0, 0, 2) and the bone "bone" (index 5, id 4) at (0, 1, 0); the
// camera "cam" (index 4, id 3) at (0, 0, -10) stands at the top, outside the wrapper.
void add_wrapped_scene_records(RecordList& list);

// A version "0500" file of the records, then an interactivity block with the block's bytes
// when it holds any.
Bytes scene_file(RecordList& list, const TaggedBlock& block = TaggedBlock());

// Loads a whole file into a world as the front end loads its main world; answers the status.
int32_t load_world_file(SWworld& world, const Bytes& file);

}  // namespace tvxtest
