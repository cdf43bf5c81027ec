// Test-only world streams for the front end: the small scene as a whole world file with a chosen
// header (optionally carrying embedded resources), a version-1 world, a bare 8-byte header, and
// the plan of the write sizes a browser delivers a stream in.
#pragma once

#include "support/ByteWriter.h"
#include "support/InteractivityRecords.h"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace tvxtest {

// The small scene of add_scene_records (nodes "rig", "left", "cam", "bone") in a world file with
// this magic and version; resources, when given, follow in an interactivity block.
Bytes scene_stream_world(const std::string& magic = "TvxF", const std::string& version = "0500",
                         std::span<const ResourceEntry> resources = {});
// A version-1 world: "TvxF" "0100" with an old-generation body of one record.
Bytes version1_stream_world();
// Exactly the 8 header bytes: magic and version.
Bytes bare_header(const std::string& magic, const std::string& version);

// The sizes of the writes that deliver `total` bytes: `sizes` in turn, the last one repeated,
// each cut to what is left; sizes of 0 count as 1. No writes for 0 bytes.
std::vector<size_t> plan_writes(size_t total, std::span<const size_t> sizes);

}  // namespace tvxtest
