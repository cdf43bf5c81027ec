// Test-only sub-world stream delivery.
#include "support/world/SubWorldDownload.h"

#include "support/TempDir.h"
#include "world/subworld/SubWorlds.h"
#include "world/core/World.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tvxtest {

namespace {

// The file goes to disk and comes back, as the front end's stream reads a downloaded file.
Bytes round_trip(const Bytes& file) {
    TempDir dir;
    const std::string path = dir.path() + "subworld.zo";
    {
        // The inner scope closes the output stream, which flushes it, before the same path is
        // opened for reading.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out) throw std::runtime_error("cannot write the sub-world file");
    }
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Answers true once InitDownload has succeeded, even when `before_block` stops the feeding early.
bool deliver_subworld(SWworld& world, const Bytes& file, const SubWorldFeed& feed) {
    CTvx_SubWorlds* subworlds = world.getsubworlds();
    if (!subworlds || !subworlds->InitDownload()) return false;
    const Bytes bytes = round_trip(file);
    // A block size of 0 becomes 1, since the loop below would not advance otherwise; 20000 becomes
    // 16384.
    const size_t block = std::clamp<size_t>(feed.block, 1, kSubWorldBlock);
    size_t number = 0;
    // The last block holds what is left: 40000 bytes in blocks of 16384 go out as 16384, 16384 and
    // 7232. An empty file gives no block, but the end and unpack steps still run.
    for (size_t at = 0; at < bytes.size(); at += block, ++number) {
        // Stopping here skips EndDownload and Download whatever `end` and `unpack` say, so the
        // download stays open for the caller.
        if (feed.before_block && !feed.before_block(number)) return true;
        const size_t n = std::min(block, bytes.size() - at);
        subworlds->StreamData(reinterpret_cast<const char*>(bytes.data() + at), int32_t(n));
    }
    if (feed.end) subworlds->EndDownload();
    if (feed.unpack) subworlds->Download();
    return true;
}

}  // namespace tvxtest
