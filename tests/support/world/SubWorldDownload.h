// Test-only stand-in for the front end's sub-world unpacker: a world file from the writer is
// written into a private folder, read back and fed to the world's sub-world download in blocks,
// as the browser's stream would deliver it.
#pragma once

#include "support/fileformat/ByteWriter.h"

#include <cstddef>
#include <functional>

class SWworld;

namespace tvxtest {

// The largest block the browser hands over at once.
constexpr size_t kSubWorldBlock = 16384;

struct SubWorldFeed {
    size_t block = kSubWorldBlock;
    // Called before each block with the block's number (0, 1, ...); answers false to stop
    // feeding there (the test then aborts or ends the download itself).
    std::function<bool(size_t)> before_block;
    // Mark the end of the stream after the last block.
    bool end = true;
    // Run the unpack step (Download) at the end.
    bool unpack = true;
};

// Goes through the file round trip and the download calls. Answers false when InitDownload
// gave no stream (no download was requested).
bool deliver_subworld(SWworld& world, const Bytes& file, const SubWorldFeed& feed = {});


}  // namespace tvxtest
