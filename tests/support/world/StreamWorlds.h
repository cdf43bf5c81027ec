// Test-only world streams for the front end: the small scene as a whole world file with a chosen
// header (optionally carrying embedded resources), a version-1 world, a bare 8-byte header, and
// the write plans of support/fileformat/WritePlan.h.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/fileformat/WritePlan.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tvxtest {

struct ResourceEntry;  // support/interact/InteractivityRecords.h

// The small scene of add_scene_records (nodes "rig", "left", "cam", "bone") in a world file with
// this magic and version; the resources follow in an interactivity block.
Bytes scene_stream_world(const std::string& magic = "TvxF", const std::string& version = "0500");
Bytes scene_stream_world(const std::string& magic, const std::string& version,
                         std::span<const ResourceEntry> resources);
// A version-1 world: "TvxF" "0100" with an old-generation body of one record.
Bytes version1_stream_world();
// Exactly the 8 header bytes: magic and version.
Bytes bare_header(const std::string& magic, const std::string& version);

}  // namespace tvxtest
