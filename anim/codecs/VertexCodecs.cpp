// The vertex animation codecs' identities.
#include "anim/codecs/VertexCodecs.h"

#include "anim/Limits.h"
#include "anim/blocks/VertExpBlock.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/io/Unzip.h"
#include "scene/mesh/Mesh.h"
#include "nodes/MeshNode.h"
#include "nodes/VertexAnim.h"
#include "anim/AnimHost.h"
#include "scene/WorldBudget.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

SWcodec_vertex_uncompressed::SWcodec_vertex_uncompressed() {
    describe("VSUC", kVertex, "None", "No compression", 0, false);
}

SWcodec_vertex_uncompressednotable::SWcodec_vertex_uncompressednotable() {
    describe("VSUN", kVertex, "None", "No compression, precomputed index table", 0, false);
}

SWcodec_vertex_wavelet::SWcodec_vertex_wavelet() { describe("VSWV", kVertex, "Wavelet", "Wavelet compression", 1, true); }

SWcodec_vertex_waveletoptimized::SWcodec_vertex_waveletoptimized() {
    describe("VSWO", kVertex, "Optimization", "Vertex path optimization, uncompressed", 1, false);
}

SWcodec_vertex_cooked::SWcodec_vertex_cooked() {
    describe("VSCK", kVertex, "Cooked", "No compression, does not need rematching", 0, false);
}

// ---------------------------------------------------------------------------------------------
// Reading the records

namespace {

using tvx::anim::kMaxVertexAnimPositions;
using tvx::anim::kMaxVertexFrames;

// The allocator's header of each frame array, counted with it.
constexpr uint64_t kHeapBlockBytes = 16;

enum class Layout {
    Indexed,    // "VSUC": N, M, N track indices; tracks of M positions
    Matched,    // "VSUN": N, M; tracks matched to the rest shape
    Cooked,     // "VSCK": V, M; frames of V positions
    Tracks,     // "VSWV": N, M; track i is vertex i
    Optimized,  // "VSWO": N, F, K, K frame numbers; tracks of K positions
};

struct Record {
    std::string name;
    int32_t count = 0;   // N, or V
    int32_t frames = 0;  // M, or F
    int32_t stored = 0;  // K
    std::vector<int32_t> table;
    std::vector<float> floats;
    bool refused = false;
    // The world's budget, and the share the record's passing memory (its table, its zipped and
    // inflated data) holds while it is read.
    std::shared_ptr<tvx::scene::WorldBudget> budget;
    tvx::scene::BudgetShare work{tvx::scene::WorldBudget::Pool::kMemory, tvx::nodes::kVertexTracksWhat,
                                 tvx::nodes::kVertexTracksLeftOut};

    // Charges `bytes` more of passing memory; a refusal refuses the record.
    bool admit(uint64_t bytes) {
        if (!work.Add(budget, bytes)) refused = true;
        return !refused;
    }
};

// A table of n signed words, refused when n is negative or more than the reader holds, when its
// words do not arrive or when they do not fit the budget. Inside a decompressing view, which
// holds as much as it claims, the table grows with the words that come, not with the count.
void read_table(CTvx_HunkFile* file, int32_t n, Record& r) {
    if (n < 0 || int64_t(n) * 4 > file->Remaining()) {
        r.refused = true;
        return;
    }
    if (!file->GetValues(r.table, n, [&](uint64_t bytes) { return r.admit(bytes); })) r.refused = true;
}

// The zipped data: a length and that many bytes of a deflate block, inflated into floats. The
// block and the floats grow with the bytes that arrive and inflate, whatever the length claims.
void read_floats(CTvx_HunkFile* file, Record& r) {
    uint32_t length = 0;
    file->Get(length);
    if (file->IsError() != 0) return;
    if (int64_t(length) > file->Remaining()) {
        r.refused = true;
        return;
    }
    if (length == 0) return;
    std::vector<unsigned char> block;
    if (!file->GetValues(block, length, [&](uint64_t bytes) { return r.admit(bytes); })) return;
    std::unique_ptr<SWstream> stream(Unzip(block.data(), length));
    block = {};
    if (!stream || !r.admit(uint64_t(stream->getsize()) * 2)) return;
    r.floats.reserve(stream->getsize() / 4);
    unsigned char chunk[4096];
    for (;;) {
        uint32_t got = 0;
        stream->getdata(chunk, sizeof chunk, &got);
        for (uint32_t i = 0; i + 4 <= got; i += 4) r.floats.push_back(tvx::load_le_float(chunk + i));
        if (got < sizeof chunk) break;
    }
}

// The record's fixed fields and data; false when the reader failed on them.
bool read_record(CTvx_HunkFile* file, Layout layout, Record& r) {
    file->Get(r.name);
    file->Get(r.count);
    file->Get(r.frames);
    if (layout == Layout::Optimized) file->Get(r.stored);
    if (file->IsError() != 0) return false;
    if (r.count < 0 || r.frames < 0 || r.stored < 0 || r.frames > kMaxVertexFrames) r.refused = true;
    if (!r.refused && layout == Layout::Indexed) read_table(file, r.count, r);
    if (!r.refused && layout == Layout::Optimized) read_table(file, r.stored, r);
    if (file->IsError() != 0) return false;
    if (!r.refused) read_floats(file, r);
    return file->IsError() == 0;
}

// Whether the data holds `positions` positions.
bool covers(const Record& r, int64_t positions) { return positions * 3 <= int64_t(r.floats.size()); }

// Position f of track t, tracks holding `length` positions as x values, y values, z values.
CTvx_Vector track_at(const Record& r, int64_t t, int64_t length, int64_t f) {
    const size_t base = size_t(t * 3 * length + f);
    return CTvx_Vector(r.floats[base], r.floats[base + size_t(length)], r.floats[base + 2 * size_t(length)]);
}

// -0 and 0 are the same position, as the equality they stand for says.
uint32_t key_bits(float v) { return v == 0.0f ? 0u : std::bit_cast<uint32_t>(v); }

struct PositionKey {
    uint32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};

struct PositionHash {
    size_t operator()(const PositionKey& k) const {
        return (size_t(k.x) * 0x9E3779B97F4A7C15ull) ^ (size_t(k.y) * 0xC2B2AE3D27D4EB4Full) ^ size_t(k.z);
    }
};

double squared_distance(const CTvx_Vector& a, const CTvx_Vector& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

namespace tvx::anim {

std::vector<int32_t> match_tracks(const CTvx_Vector* rest, int32_t vertices, const CTvx_Vector* firsts, int32_t tracks) {
    std::vector<int32_t> match(size_t(std::max(vertices, 0)), 0);
    if (tracks <= 0) return match;
    // Exact matches first: the first track at each position.
    std::unordered_map<PositionKey, int32_t, PositionHash> exact;
    exact.reserve(size_t(tracks));
    for (int32_t t = 0; t < tracks; ++t) {
        const CTvx_Vector& p = firsts[t];
        if (p.x == p.x && p.y == p.y && p.z == p.z) exact.emplace(PositionKey{key_bits(p.x), key_bits(p.y), key_bits(p.z)}, t);
    }
    // The nearest otherwise: tracks ordered by x, searched outwards from the vertex's x until no
    // closer track can lie further along x. Ties go to the lower track number.
    std::vector<int32_t> order;
    order.reserve(size_t(tracks));
    for (int32_t t = 0; t < tracks; ++t)
        if (std::isfinite(firsts[t].x) && std::isfinite(firsts[t].y) && std::isfinite(firsts[t].z)) order.push_back(t);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return firsts[a].x < firsts[b].x; });
    for (int32_t i = 0; i < vertices; ++i) {
        const CTvx_Vector& v = rest[i];
        if (auto it = exact.find(PositionKey{key_bits(v.x), key_bits(v.y), key_bits(v.z)});
            it != exact.end() && v.x == v.x && v.y == v.y && v.z == v.z) {
            match[size_t(i)] = it->second;
            continue;
        }
        double best = std::numeric_limits<double>::infinity();
        int32_t chosen = 0;
        auto consider = [&](int32_t t) {
            const double d = squared_distance(v, firsts[t]);
            if (d < best || (d == best && t < chosen)) {
                best = d;
                chosen = t;
            }
        };
        const auto mid = std::lower_bound(order.begin(), order.end(), v.x,
                                          [&](int32_t t, float x) { return firsts[t].x < x; });
        for (auto it = mid; it != order.end(); ++it) {
            const double dx = double(firsts[*it].x) - v.x;
            if (dx * dx > best) break;
            consider(*it);
        }
        for (auto it = mid; it != order.begin();) {
            --it;
            const double dx = double(v.x) - firsts[*it].x;
            if (dx * dx > best) break;
            consider(*it);
        }
        match[size_t(i)] = chosen;
    }
    return match;
}

}  // namespace tvx::anim

namespace {

// Steps shared by the five codecs: read, check the counts against the mesh and the data, build
// the frames and hand them to the named mesh node.
bool load_vertex_record(CTvx_HunkFile* file, SWcodecTarget target, Layout layout) {
    CTvx_VertExpBlock* block = target.as<CTvx_VertExpBlock>();
    SWanimhost* world = block ? block->GetWorld() : nullptr;
    if (!file || !world) return false;
    Record r;
    r.budget = world->getbudget();
    if (!read_record(file, layout, r)) {
        block->SetRecordFailed();
        return false;
    }
    if (layout == Layout::Indexed || layout == Layout::Tracks || layout == Layout::Optimized) world->setexportedbyeditor(true);
    if (r.refused) return true;

    SWnode* node = world->getrootnode() ? world->getrootnode()->findbyname(r.name.c_str()) : nullptr;
    auto* mesh = node && (node->gettype() & tvx::nodes::kNodeMesh) ? static_cast<SWmeshnode*>(node) : nullptr;
    const int32_t rest_count = mesh && mesh->getenginemesh() && mesh->getenginemesh()->GetNumVerts() > 0 ? mesh->GetNumVerts() : 0;
    if (rest_count < 1 || !mesh->GetOriginalVerts()) return true;

    // What each frame holds, and how many frames are stored.
    const int64_t n = r.count, m = r.frames, k = r.stored;
    int32_t per_frame = 0;
    int64_t stored_frames = m;
    switch (layout) {
        case Layout::Indexed:
            if (rest_count > n || !covers(r, n * m)) return true;
            for (int32_t i = 0; i < rest_count; ++i)
                if (r.table[size_t(i)] < 0 || r.table[size_t(i)] >= n) return true;
            per_frame = rest_count;
            break;
        case Layout::Matched:
            // Tracks are matched by their first positions: without frames there are none, and
            // the track count would be backed by no data at all.
            if (n < 1 || m < 1 || !covers(r, n * m)) return true;
            per_frame = rest_count;
            break;
        case Layout::Cooked:
        case Layout::Tracks:
            if (!covers(r, n * m)) return true;
            per_frame = r.count;
            break;
        case Layout::Optimized:
            if (!covers(r, n * k) || k > kMaxVertexFrames) return true;
            per_frame = r.count;
            stored_frames = k;
            break;
    }
    if (int64_t(per_frame) * stored_frames > kMaxVertexAnimPositions) return true;
    // The frames are charged to the world's budget before they are made, and held by the store
    // until it goes; a record whose frames do not fit leaves no animation.
    auto anim = std::make_unique<SWvertexanim>();
    const uint64_t frame_bytes = uint64_t(std::max(per_frame, 1)) * sizeof(CTvx_Vector) + kHeapBlockBytes;
    const uint64_t match_bytes = layout == Layout::Matched ? uint64_t(n) * (sizeof(CTvx_Vector) + 2 * sizeof(int32_t))
                                                           + uint64_t(rest_count) * sizeof(int32_t) : 0;
    if (!anim->charge(r.budget, uint64_t(stored_frames) * (frame_bytes + sizeof(SWvertexanim::Frame)) +
                                    uint64_t(r.table.size()) * sizeof(int32_t)) ||
        !r.admit(match_bytes))
        return true;

    std::vector<int32_t> match;
    if (layout == Layout::Matched) {
        std::vector<CTvx_Vector> firsts(static_cast<size_t>(n));
        for (int64_t t = 0; t < n; ++t) firsts[size_t(t)] = m > 0 ? track_at(r, t, m, 0) : CTvx_Vector(0, 0, 0);
        match = tvx::anim::match_tracks(mesh->GetOriginalVerts(), rest_count, firsts.data(), int32_t(n));
    }

    anim->takevertexaccess();
    anim->settargetname(r.name.c_str());
    anim->settarget(mesh);
    anim->setnumvertices(per_frame);
    anim->setkeyframes(r.frames);
    std::vector<SWvertexanim::Frame>& table = *anim->getvlist();
    table.reserve(size_t(stored_frames));
    for (int64_t f = 0; f < stored_frames; ++f) {
        SWvertexanim::Frame frame(new CTvx_Vector[size_t(std::max(per_frame, 1))]);
        for (int32_t i = 0; i < per_frame; ++i) {
            switch (layout) {
                case Layout::Indexed: frame[size_t(i)] = track_at(r, r.table[size_t(i)], m, f); break;
                case Layout::Matched: frame[size_t(i)] = track_at(r, match[size_t(i)], m, f); break;
                case Layout::Cooked: {
                    const size_t at = size_t((f * n + i) * 3);
                    frame[size_t(i)] = CTvx_Vector(r.floats[at], r.floats[at + 1], r.floats[at + 2]);
                    break;
                }
                case Layout::Tracks: frame[size_t(i)] = track_at(r, i, m, f); break;
                case Layout::Optimized: frame[size_t(i)] = track_at(r, i, k, f); break;
            }
        }
        table.push_back(std::move(frame));
    }
    if (layout == Layout::Optimized) *anim->getframenumbers() = r.table;
    anim->releasevertexaccess();
    block->SetMeshNode(mesh);
    // The node takes the store; one it had before is freed, and whatever played it forgets it.
    mesh->setvertexanim(anim.release());
    return true;
}

}  // namespace

bool SWcodec_vertex_uncompressed::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_vertex_record(file, target, Layout::Indexed);
}

bool SWcodec_vertex_uncompressednotable::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_vertex_record(file, target, Layout::Matched);
}

bool SWcodec_vertex_wavelet::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_vertex_record(file, target, Layout::Tracks);
}

bool SWcodec_vertex_waveletoptimized::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_vertex_record(file, target, Layout::Optimized);
}

bool SWcodec_vertex_cooked::Load(CTvx_HunkFile* file, SWcodecTarget target) {
    return load_vertex_record(file, target, Layout::Cooked);
}
