// Whole-file load throughput: worlds of about 20 MB written by the test writer (meshes, 24-bit
// row textures, or both; every record LZ-compressed or stored) loaded through the world root's
// Load(path, ...), in MB of world file per second. The first load of each world in the process is
// reported beside the warm figure: it also pays for fresh pages of every buffer. Beside them, the
// most memory the first load holds at once above what the process held before it, against the
// file's size, and how much of it the loaded world itself still holds.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <ctime>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/engineroot/Tarvex.h"
#include "scene/Object.h"
#include "support/fileformat/Delivery.h"
#include "support/scene/MeshRecords.h"
#include "support/fileformat/RecordWriter.h"
#include "support/scene/SceneRecords.h"
#include "support/scene/TextureRecords.h"
#include "support/fileformat/WorldFile.h"

namespace {

using namespace tvxtest;

constexpr size_t kWorldBytes = size_t(20) << 20;  // a world stops growing once its file is this big
constexpr int32_t kGrid = 100;                     // vertices per side of a mesh (9,801 quads)
constexpr uint32_t kTextureSide = 512;
constexpr int kVariants = 4;  // distinct payloads of each kind, used in turn

enum class Content { Meshes, Textures, Mixed };
const char* const kContentNames[] = {"meshes", "textures", "mixed"};

// A deterministic generator, so that every run loads the same bytes.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// A gently curved grid of quads with texture coordinates, one material.
Bytes mesh_payload(int variant) {
    Lcg r{uint32_t(17 + variant)};
    MrawFields m;
    m.has_uv = 1;
    for (int32_t y = 0; y < kGrid; ++y)
        for (int32_t x = 0; x < kGrid; ++x) {
            const float z = 0.01f * float((r.next() >> 6) & 1023) + 0.002f * float((x - 50) * (y - 50));
            m.verts.push_back({float(x), float(y), z});
            m.uvs.push_back({float(x) / float(kGrid - 1), float(y) / float(kGrid - 1)});
        }
    for (int32_t y = 0; y + 1 < kGrid; ++y)
        for (int32_t x = 0; x + 1 < kGrid; ++x) {
            const int32_t a = y * kGrid + x;
            m.corner_counts.push_back(4);
            for (int32_t id : {a, a + 1, a + kGrid + 1, a + kGrid}) {
                m.vertex_ids.push_back(id);
                m.uv_ids.push_back(id);
            }
        }
    const std::vector<uint32_t> materials(m.corner_counts.size(), 1u);
    const Bytes hunks[] = {hunk("NODE", node_record("mesh", kIdentity16, 0)), hunk("MRAW", mraw_payload(m)),
                           hunk("MMAT", mmat_payload(materials))};
    return mesh3_record(0, hunks);
}

// A picture with smooth gradients and a sprinkle of noise, as photographs give the row coder.
Bytes texture_payload(int variant) {
    Lcg r{uint32_t(91 + variant)};
    Bytes bgr;
    bgr.reserve(size_t(3) * kTextureSide * kTextureSide);
    for (uint32_t y = 0; y < kTextureSide; ++y)
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const uint32_t noise = (r.next() >> 13) & 7;  // high bits: the low ones of the generator repeat soon
            bgr.push_back(uint8_t(x / 2 + noise));
            bgr.push_back(uint8_t(y / 2 + uint32_t(variant) * 40 + (noise >> 1)));
            bgr.push_back(uint8_t((x + y) / 4 + noise));
        }
    return ci24_record({"texture"}, kTextureSide, kTextureSide, bgr);
}

Record make_record(const char (&t)[5], int32_t parent, int compression, const Bytes& stored) {
    Record r;
    r.tag = tag(t);
    r.parent = parent;
    r.compression = compression;
    r.stored = stored;
    return r;
}

// A world file of the content, its records compressed (LZ) or stored.
// `decoded` counts the record payload bytes as the objects read them.
Bytes make_world(Content content, bool lz, size_t& decoded) {
    const int compression = lz ? 1 : 0;
    std::vector<Bytes> meshes, textures;
    std::vector<size_t> mesh_sizes, texture_sizes;
    for (int v = 0; v < kVariants; ++v) {
        const Bytes m = mesh_payload(v), t = texture_payload(v);
        mesh_sizes.push_back(m.size());
        texture_sizes.push_back(t.size());
        meshes.push_back(compress(m, compression));
        textures.push_back(compress(t, compression));
    }
    decoded = 0;
    RecordList list;
    list.add(make_record("OBJ ", 0, 0, node_group_record("scene")));  // 1
    list.add(make_record("MAT ", 0, 0, material_group_record()));     // 2
    MaterialFields material;
    material.material_id = 1;
    list.add(make_record("MATN", 2, 0, material_record(material)));    // 3
    list.add(make_record("TXTR", 0, 0, Bytes{'E', 'N', 'D', ' '}));    // 4
    size_t made = 0;
    for (int k = 0; list.bytes().size() < kWorldBytes; ++k) {
        const bool mesh = content == Content::Meshes || (content == Content::Mixed && k % 2 == 0);
        const size_t v = made++ % kVariants;
        const Bytes& stored = (mesh ? meshes : textures)[v];
        decoded += (mesh ? mesh_sizes : texture_sizes)[v];
        list.add(mesh ? make_record("MESH", 1, compression, stored) : make_record("CI24", 4, compression, stored));
    }
    list.end();
    return world_file(list.bytes());
}

struct World {
    std::unique_ptr<TempFile> file;
    size_t bytes = 0;
    size_t decoded = 0;  // record payload bytes after decompression
    double first_load_s = -1;  // the first load of this world in the process
    int64_t peak_above = -1;   // resident bytes the first load added at its peak, -1 unmeasured
    int64_t held_above = -1;   // and those the loaded world still held when the load returned
};

World& world(Content content, bool lz) {
    static World worlds[3][2];
    World& w = worlds[int(content)][lz ? 1 : 0];
    if (!w.file) {
        const Bytes bytes = make_world(content, lz, w.decoded);
        w.bytes = bytes.size();
        w.file = std::make_unique<TempFile>(bytes);
    }
    return w;
}

// A field of /proc/self/status in bytes, or -1.
int64_t status_bytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string name;
    int64_t kb = -1;
    while (in >> name) {
        if (name == field) {
            in >> kb;
            return kb * 1024;
        }
        in.ignore(1 << 16, '\n');
    }
    return -1;
}

// Starts a peak measurement: the resident size's high-water mark is set back to what is resident
// now (with freed heap given back first, so that the load cannot hide in it). False where the
// system cannot do that.
bool start_peak(int64_t& resident) {
    malloc_trim(0);
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool reset = std::fputs("5", f) >= 0;
    if (std::fclose(f) != 0 || !reset) return false;
    resident = status_bytes("VmRSS:");
    return resident >= 0;
}

int32_t load(const World& w, CTvx_Object& root) {
    return root.Load(w.file->path(), tvx::fourcc("0940"), tvx::fourcc("TvxF"));
}

void BM_Load(benchmark::State& state) {
    static const bool tables = [] {
        CTvx_Tarvex::GenerateTables();
        return true;
    }();
    (void)tables;
    const auto content = Content(state.range(0));
    const bool lz = state.range(1) != 0;
    World& w = world(content, lz);
    if (w.first_load_s < 0) {
        int64_t before = 0;
        const bool peak = start_peak(before);
        {
            CTvx_Object root;
            const std::clock_t t0 = std::clock();
            if (load(w, root) != 0) {
                state.SkipWithError("the world did not load");
                return;
            }
            w.first_load_s = double(std::clock() - t0) / CLOCKS_PER_SEC;
            if (peak) w.held_above = status_bytes("VmRSS:") - before;
        }
        const int64_t high = status_bytes("VmHWM:");
        if (peak && high >= before) w.peak_above = high - before;
    }
    for (auto _ : state) {
        auto root = std::make_unique<CTvx_Object>();
        benchmark::DoNotOptimize(load(w, *root));
        // Tearing the world down is not part of loading it.
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(w.bytes));
    state.counters["file_MB"] = double(w.bytes) / 1e6;
    state.counters["decoded_MB"] = double(w.decoded) / 1e6;
    state.counters["first_load_MB_per_s"] = double(w.bytes) / 1e6 / w.first_load_s;
    if (w.peak_above >= 0) {
        state.counters["peak_MB_above_start"] = double(w.peak_above) / 1e6;
        state.counters["peak_per_file_byte"] = double(w.peak_above) / double(w.bytes);
        state.counters["held_MB_after_load"] = double(w.held_above) / 1e6;
    }
    state.SetLabel(std::string(kContentNames[int(content)]) + (lz ? ", LZ records" : ", stored records"));
}
// Timed in process CPU time (reading the file from the page cache included): the machines these
// run on are shared, and waiting for a core is not loading.
BENCHMARK(BM_Load)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);

}  // namespace
