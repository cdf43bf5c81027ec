// Test-only hostile and honest sound worlds, their load into a folder and its measure.
#include "support/media/HostileSoundWorlds.h"

#include "fileformat/io/Bytes.h"
#include "scene/Object.h"
#include "support/fileformat/Encoders.h"
#include "support/world/HostileLoad.h"
#include "support/interact/InteractivityRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/mediadecode/SampleBlockWriter.h"
#include "support/media/SoundRecords.h"
#include "support/media/VoiceRecords.h"
#include "support/media/WaveletSoundRecords.h"
#include "support/fileformat/WorldFile.h"
#include "world/core/World.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tvxtest {

namespace {

// Builds world files in memory and measures what loading them leaves in a folder. Sound and
// resource records are wrapped in an interactivity block, which interactivity_world turns into a
// world file. Bodies of hundreds of megabytes of zeros are never held: their compressed form is
// written directly. load_sound_world then loads a file into a fresh world, measures while the
// world lives, and looks at the folder again once it is gone.
uint32_t le32_at(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

void put_le32(Bytes& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// The array reference takes exactly five characters, so a tag literal that is not four characters
// long fails to compile.
Bytes smtn(const char (&tag)[5], const Bytes& payload) {
    TaggedBlock block;
    block.record(tag, payload).end();
    return block.bytes();
}

Bytes sound_entry(bool midi, const Bytes& codec_record) {
    const Bytes records[] = {codec_record};
    const SoundListEntry entries[] = {{midi, sound_record_body(records)}};
    return sound_list_payload(entries);
}

// Plain sample blocks of stored little-endian samples: sample i is (i * 37) mod 2000 - 1000.
Bytes plain_sample_stream(uint32_t samples) {
    Bytes stream;
    constexpr uint32_t kBlock = 4096;
    // The last block takes what is left: 10,000 samples give blocks of 4096, 4096 and 1808. With
    // no samples the stream is just the end block.
    for (uint32_t at = 0; at < samples; at += kBlock) {
        const uint32_t n = std::min(kBlock, samples - at);
        Bytes data;
        for (uint32_t i = at; i < at + n; ++i) {
            // Sample 0 is -1000; sample 55 is 2035 mod 2000 - 1000 = -965.
            const uint16_t v = uint16_t(int16_t(int32_t(i * 37 % 2000) - 1000));
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
        }
        const Bytes b = plain_block(byte_block(ByteKind::Stored, data), n);
        stream.insert(stream.end(), b.begin(), b.end());
    }
    const Bytes end = end_block();
    stream.insert(stream.end(), end.begin(), end.end());
    return stream;
}

}  // namespace

// The block function is called twice and must give the same bytes for the same data. Its two
// results may differ just by the data byte and by little-endian size words in front of it; a size
// word behind the data would not be found.
Bytes compressed_block_around_zeros(const BlockAround& block, uint64_t zeros) {
    // A marker byte, not a zero: the length words around the data hold zeros of their own.
    constexpr uint8_t kMarker = 0xA5;
    const uint8_t one[1] = {kMarker};
    const Bytes a = block({}), b = block(one);
    // Where the data goes: the first place where `b` holds the marker and the rest of `a` is the
    // rest of `b` after it.
    size_t at = 0;
    // b is one byte longer than a, so b[at] stays in range. When the data ends the block, the loop
    // runs to a.size() and the tail is empty.
    while (at < a.size() &&
           !(b[at] == kMarker && std::equal(a.begin() + ptrdiff_t(at), a.end(), b.begin() + ptrdiff_t(at) + 1)))
        ++at;
    Bytes head(a.begin(), a.begin() + ptrdiff_t(at));
    // Every size word that grew by the byte starts a run of changed bytes (its low byte always
    // changes); it grows by all the zeros.
    for (size_t i = 0; i + 4 <= at; ++i) {
        // A carry changes neighbouring bytes too: 0x00FF growing to 0x0100 changes two. The second
        // is skipped because the byte before it also changed, so the word is patched once, at its
        // low byte.
        if (a[i] == b[i] || (i > 0 && a[i - 1] != b[i - 1])) continue;
        // The word in a is the size with no data, so adding the zeros gives the full size: 20 with
        // 65,536 zeros becomes 65,556.
        put_le32(head, i, le32_at(a, i) + uint32_t(zeros));
    }
    const Bytes tail(a.begin() + ptrdiff_t(at), a.end());
    // RLE8 with an escape byte the head and tail hold least: runs of 260 zeros are "e 255 0".
    Bytes both = head;
    both.insert(both.end(), tail.begin(), tail.end());
    // Zero cannot be the escape byte, because short remainders below are written as plain zeros; 1
    // is taken instead.
    const uint8_t e = rle8_least_frequent(both) == 0 ? 1 : rle8_least_frequent(both);
    Bytes rle = rle8_encode(head, e);
    for (uint64_t left = zeros; left > 0;) {
        // The count byte holds the run less 5, so 255 stands for 260 zeros and 1 for 6; shorter
        // runs are written plain. For 64 KiB that makes 252 full runs and one of 16, whose count
        // byte is 11.
        const uint64_t run = std::min<uint64_t>(left, 260);
        if (run >= 6) {
            rle.insert(rle.end(), {e, uint8_t(run - 5), 0});
        } else {
            rle.insert(rle.end(), size_t(run), uint8_t(0));
        }
        left -= run;
    }
    const Bytes rest = rle8_encode(tail, e);
    rle.insert(rle.end(), rest.begin() + 1, rest.end());  // its escape byte once is enough
    return lz_encode(rle);
}

Bytes interactivity_world(const Bytes& stored, int compression) {
    Record r;
    r.tag = tvx::fourcc("SMTN");
    r.parent = 0;
    r.compression = compression;
    r.stored = stored;
    RecordList list;
    list.add(r);
    list.end();
    WorldFileOptions o;
    o.version = "0500";
    return world_file(list.bytes(), o);
}

// No sample data follows the headers, so a tiny stream claims a lot: 64 blocks of 2^20 samples
// claim 67,108,864.
Bytes header_only_blocks(uint32_t blocks, uint32_t samples) {
    Bytes stream;
    const Bytes header = block_header(12, samples, 0);
    for (uint32_t k = 0; k < blocks; ++k) stream.insert(stream.end(), header.begin(), header.end());
    const Bytes end = end_block();
    stream.insert(stream.end(), end.begin(), end.end());
    return stream;
}

Bytes sample_block_world(int sounds, uint32_t blocks, bool compressed, uint32_t samples) {
    const Bytes stream = header_only_blocks(blocks, samples);
    std::vector<SoundListEntry> entries;
    // The sounds differ in name and file name but share one stream; 32 sounds of 512 blocks of
    // 2^20 samples claim 2^34 samples together.
    for (int k = 0; k < sounds; ++k) {
        const std::string name = "s" + std::to_string(k);
        const Bytes records[] = {wavelet_sound_record(name, name + ".wav", 1, 22050, stream)};
        entries.push_back({false, sound_record_body(records)});
    }
    const Bytes block = smtn("7400", sound_list_payload(entries));
    return interactivity_world(compressed ? compress(block, 1) : block, compressed ? 1 : 0);
}

std::vector<HostileFixture> hostile_sound_fixtures(bool small) {
    // The small twins claim a thousandth or less: far below the pool.
    const uint32_t samples = small ? 1024 : uint32_t(1) << 20;
    const uint64_t raw_zeros = small ? 64 * 1024 : kHostileRawZeros;
    const uint64_t voice_zeros = small ? 64 * 1024 : kHostileVoiceZeros;
    auto raw = [](bool midi) {
        // The flag is captured by value, since the returned function is used after the outer call
        // has ended.
        return [midi](std::span<const uint8_t> data) {
            return smtn("7400", sound_entry(midi, raw_sound_record("big", midi ? "big.mid" : "big.wav", data)));
        };
    };
    const BlockAround resource = [](std::span<const uint8_t> data) {
        const ResourceEntry entries[] = {{.name = "big.bin", .contents = Bytes(data.begin(), data.end())}};
        return smtn("7600", resources_payload(entries));
    };
    const BlockAround rt24 = [](std::span<const uint8_t> data) {
        return smtn("7400", sound_entry(false, rt24_record("voice", Bytes(data.begin(), data.end()))));
    };
    const BlockAround sc = [](std::span<const uint8_t> data) {
        return smtn("7400", sound_entry(false, sc_record("voice", 0, Bytes(data.begin(), data.end()))));
    };
    // The row names are the same in both sizes: with small set, "raw_wave_600m" holds 64 KiB of
    // zeros.
    return {
        {"sample_blocks_64", sample_block_world(1, 64, false, samples), 0},
        {"sample_blocks_512", sample_block_world(1, 512, false, samples), 0},
        {"sample_blocks_32x512", sample_block_world(32, 512, true, samples), 0},
        {"raw_wave_600m", interactivity_world(compressed_block_around_zeros(raw(false), raw_zeros), 3), 0},
        {"raw_midi_600m", interactivity_world(compressed_block_around_zeros(raw(true), raw_zeros), 3), 0},
        {"resource_600m", interactivity_world(compressed_block_around_zeros(resource, raw_zeros), 3), 0},
        {"rt24_300m", interactivity_world(compressed_block_around_zeros(rt24, voice_zeros), 3), 0},
        {"sc_300m", interactivity_world(compressed_block_around_zeros(sc, voice_zeros), 3), 0},
    };
}

Bytes honest_sound_world(uint32_t frames, uint32_t coded_samples, uint32_t resource_bytes) {
    Bytes samples;
    for (uint32_t i = 0; i < frames; ++i) {
        // A ramp that repeats every 200 frames, from -10000 at frame 0 to 9900 at frame 199.
        const uint16_t v = uint16_t(int16_t(int32_t(i % 200) * 100 - 10000));
        samples.push_back(uint8_t(v));
        samples.push_back(uint8_t(v >> 8));
    }
    const Bytes raw[] = {raw_sound_record("honest", "honest.wav", wave_file(1, 22050, 16, samples))};
    const Bytes coded[] = {wavelet_sound_record("coded", "coded.wav", 1, 22050, plain_sample_stream(coded_samples))};
    const SoundListEntry sounds[] = {{false, sound_record_body(raw)}, {false, sound_record_body(coded)}};
    const ResourceEntry resources[] = {{.name = "notes.bin", .contents = counting_bytes(resource_bytes)}};
    TaggedBlock block;
    block.record("7400", sound_list_payload(sounds)).record("7600", resources_payload(resources)).end();
    // The block is compressed here, and the second 1 records that same compression in the world
    // file; the two must agree.
    return interactivity_world(compress(block.bytes(), 1), 1);
}

// The folder needs its trailing '/', since entry names are appended to it directly; without it
// lstat looks in the wrong place. A folder that cannot be opened counts as 0 bytes, and entries
// are added to the map without clearing it.
uint64_t folder_bytes(const std::string& folder, std::map<std::string, uint64_t>* files) {
    uint64_t total = 0;
    DIR* d = opendir(folder.c_str());
    if (!d) return 0;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        struct stat st{};
        // lstat measures a link itself, not the file it points at.
        if (lstat((folder + e->d_name).c_str(), &st) != 0) continue;
        total += uint64_t(st.st_size);
        if (files) (*files)[e->d_name] = uint64_t(st.st_size);
    }
    closedir(d);
    return total;
}

SoundWorldLoad load_sound_world(const Bytes& file, const std::string& folder,
                                const std::function<void(SWworld&)>& inspect) {
    SoundWorldLoad out;
    {
        const auto start = std::chrono::steady_clock::now();
        auto world = std::make_unique<SWworld>();
        // The path must be set before the load, or the temporary files would not go to the
        // measured folder.
        world->tempfiles().settemppath(folder.c_str());
        out.status = download_world(*world, file);
        CTvx_Object* root = world->getobj();
        // The clock stops before the folder is measured, so the walk does not count as load time.
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        out.folder_bytes = folder_bytes(folder, &out.files);
        out.disk_used = root->GetBudget()->Used(tvx::scene::WorldBudget::Pool::kDisk);
        // Runs after the measurements, so nothing it does to the world changes them.
        if (inspect) inspect(*world);
    }
    // The world was destroyed at the end of the block above. A total of 0 bytes is not enough, as
    // empty files or an unopenable folder also give 0, so the entries are counted too and a failed
    // open answers false.
    out.folder_empty_after = folder_bytes(folder) == 0 && [&] {
        DIR* d = opendir(folder.c_str());
        if (!d) return false;
        int n = 0;
        while (dirent* e = readdir(d)) n += std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0;
        closedir(d);
        return n == 0;
    }();
    return out;
}

}  // namespace tvxtest
