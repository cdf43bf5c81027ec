// Test-only hostile worlds whose sounds and resources would write far more than the world's disk
// pool into the instance's temporary folder: header-only sample blocks that each claim 2^20
// samples, hundreds of megabytes of zeros that compress to a few hundred kilobytes, coded voice
// streams of such zeros; and honest worlds of the same kinds well below the pool. Also the load
// of such a world into a folder.
#pragma once

#include "support/fileformat/ByteWriter.h"
#include "support/scene/HostileWorlds.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

class SWworld;

namespace tvxtest {

// The interactivity block of a world ("SMTN" payload) built around a data span, wherever in it
// that span goes.
using BlockAround = std::function<Bytes(std::span<const uint8_t>)>;

// The "SMTN" record payload built around `zeros` zero bytes, compressed as RLE8 then LZ
// (compression 3), without ever holding the zeros: the block is built around no data and around
// one byte, the size words that grew by one are found, and the zeros are written as runs.
Bytes compressed_block_around_zeros(const BlockAround& block, uint64_t zeros);

// A world file whose only record is the interactivity block, stored as `stored` under the
// compression number `compression` (0 stored; any other already applied to `stored`).
Bytes interactivity_world(const Bytes& stored, int compression);

// Sample-block streams: `blocks` header-only blocks of `samples` samples each, then the end block.
Bytes header_only_blocks(uint32_t blocks, uint32_t samples = uint32_t(1) << 20);

// A world of `sounds` "7498" sounds named "s0", "s1", ..., each a stream of `blocks` header-only
// blocks of `samples` samples (stored as "s<k>.wav"); the block is LZ-compressed when asked.
Bytes sample_block_world(int sounds, uint32_t blocks, bool compressed, uint32_t samples = uint32_t(1) << 20);

// Sizes of the hostile rows, in bytes of zeros.
inline constexpr uint64_t kHostileRawZeros = uint64_t(600) << 20;
inline constexpr uint64_t kHostileVoiceZeros = uint64_t(300) << 20;

// The hostile worlds of the sound rows: sample blocks (64 / 512 / 32 sounds of 512 header-only
// blocks), a raw wave, a MIDI sound and a resource of 600 MiB of zeros, an RT24 and an SC sound of
// 300 MiB of zeros. `textures` is 0 for every one. With `small`, the same worlds with blocks of
// 1,024 samples and 64 KiB of zeros, far below the pool.
std::vector<HostileFixture> hostile_sound_fixtures(bool small = false);

// An honest world well below the disk pool: the wave sound "honest" (a raw copy of a 46-byte-header
// wave file of `frames` 16-bit mono frames at 22,050 Hz), then the block-coded sound "coded" of
// `coded_samples` samples in plain stored blocks, then the resource "notes.bin" of `resource_bytes`
// counting bytes; the block is LZ-compressed.
Bytes honest_sound_world(uint32_t frames, uint32_t coded_samples, uint32_t resource_bytes);

// What the load of a world into a folder left.
struct SoundWorldLoad {
    int32_t status = 0;
    double seconds = 0;
    uint64_t folder_bytes = 0;        // bytes in the folder once the world has loaded
    uint64_t disk_used = 0;           // the world budget's disk pool as the load left it
    bool folder_empty_after = false;  // nothing in the folder once the world has gone
    std::map<std::string, uint64_t> files;  // every file of the folder and its size
};

// Loads `file` into a fresh world whose temporary folder is `folder` (with its trailing '/'), as
// the plug-in loads one; `inspect`, when given, sees the loaded world before it goes.
SoundWorldLoad load_sound_world(const Bytes& file, const std::string& folder,
                                const std::function<void(SWworld&)>& inspect = {});

// Bytes of the regular files directly in a folder, and their names with sizes.
uint64_t folder_bytes(const std::string& folder, std::map<std::string, uint64_t>* files = nullptr);

}  // namespace tvxtest
