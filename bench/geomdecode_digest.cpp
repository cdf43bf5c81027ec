// A digest of everything the geometry decoder gives for a fixed, wide set of inputs: generated
// meshes with every mix of attributes, the benchmark's mesh, cut and corrupted copies of them, and
// any corpus files named on the command line. Run before and after a change to the decoder: equal
// digests mean that no decoded value, result or face-set field moved.
//
//   geomdecode_digest [-v] [corpus files or directories (whole-decoder framing)...]
#include "fuzz/support/GeomStreamSet.h"
#include "geomdecode/BinaryChunk.h"
#include "geomdecode/Limits.h"
#include "geomdecode/Topology.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "support/geomdecode/GeomFullStreams.h"
#include "support/geomdecode/GeomStreams.h"
#include "support/geomdecode/TopologyGenerator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tvxtest::Bytes;
using Slots = std::vector<std::pair<const uint8_t*, uint32_t>>;

// Running 64-bit hash in the FNV-1a manner: each byte is xored in, then the whole is multiplied.
// The result depends on order, so moving a call below changes every digest even when the decoder
// gives the same values.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <class T>
    void value(const T& v) {
        // Hashes the object's raw bytes, so digests compare only between builds with the same type
        // sizes and byte order, and T must have no padding.
        bytes(&v, sizeof v);
    }
    template <class A>
    void array(const A& a) {
        // The count goes in first to keep neighbouring arrays apart: lengths 1 and 2 hash
        // differently from 2 and 1 over the same bytes.
        value(a.count);
        if (a.count && a.values) bytes(a.values, size_t(a.count) * A::kComponents * sizeof(*a.values));
    }
    // An attribute node (whether there is one, and its values) with its index list.
    template <class Node, class A>
    void node(const Node* n, A Node::*values, const VRMFInt32& index) {
        // The flag tells a missing node (byte 0) from a node with an empty array (byte 1, then a
        // count of 0). The index list is folded in either way.
        value(uint8_t(n != nullptr));
        if (n) array(n->*values);
        array(index);
    }
};

bool verbose = false;
uint64_t g_decoded = 0;  // inputs the decoder accepted

// Decodes one set of streams and folds its result and every field of every face set in.
uint64_t decode_digest(const Slots& parts) {
    VCBitStream streams[VCIFSListCompressed::kSlots];
    VCIFSListCompressed in;
    for (size_t slot = 0; slot < parts.size() && slot < VCIFSListCompressed::kSlots; ++slot) {
        // A null pointer leaves the slot unset, whereas a stream of length 0 with a pointer is
        // still handed to the decoder.
        if (!parts[slot].first) continue;
        // The cast only fits the parameter type. The decoder must not write here, since damaged
        // copies are later made from these same bytes.
        streams[slot].set(parts[slot].second, const_cast<uint8_t*>(parts[slot].first));
        in.set(VCIFSField(slot), &streams[slot]);
    }
    Digest d;
    VCIFSList out;
    const int32_t result = in.decode(out);
    // Folded in before the check, so a refused input still counts: a changed error code changes
    // the digest.
    d.value(result);
    if (result == 0) {
        ++g_decoded;
        uint32_t count = 0;
        VRIndexedFaceSet** sets = nullptr;
        out.get(count, &sets);
        d.value(count);
        for (uint32_t i = 0; i < count; ++i) {
            const VRIndexedFaceSet& fs = *sets[i];
            d.node(fs.coord, &VRCoordinate::point, fs.coordIndex);
            d.node(fs.color, &VRColor::color, fs.colorIndex);
            d.node(fs.normal, &VRNormal::vector, fs.normalIndex);
            d.node(fs.texCoord, &VRTextureCoordinate::point, fs.texCoordIndex);
            d.value(fs.faceFlag1);
            d.value(fs.faceFlag2);
            d.value(fs.faceFlag3);
            d.value(fs.faceAngle);
            // Comes after the last field is read, as the release may free the set.
            sets[i]->release();
        }
        out.release();
    }
    // The streams are locals of this function, so `in` is made to let go of them before it is
    // destroyed.
    for (size_t slot = 0; slot < VCIFSListCompressed::kSlots; ++slot) in.set(VCIFSField(slot), nullptr);
    return d.h;
}

// Gives views, not copies: `f` must outlive the result. Absent streams stay as null with length 0.
Slots slots_of(const tvxtest::FullStreams& f) {
    Slots s(VCIFSListCompressed::kSlots, {nullptr, 0});
    for (size_t i = 0; i < s.size(); ++i)
        if (f.slots[i]) s[i] = {f.slots[i]->data(), uint32_t(f.slots[i]->size())};
    return s;
}

// A generator of its own keeps the damage identical in every run. The low 8 bits are dropped
// because they repeat with short periods (the lowest just alternates), which leaves values below
// 2^24.
struct Lcg {
    uint32_t state;
    uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Hashes the digests of the inputs in the order they are added. Labels are not hashed; with -v the
// per-input lines show which input moved.
struct Totals {
    Digest all;
    uint64_t inputs = 0;
    void add(const char* label, uint64_t h, const Slots& parts) {
        all.value(h);
        ++inputs;
        if (verbose) {
            size_t bytes = 0;
            for (const auto& p : parts) bytes += p.second;
            std::printf("%016llx %s (%zu bytes)\n", (unsigned long long)h, label, bytes);
        }
    }
};

// The streams themselves, then copies cut short and with bits flipped, stream by stream.
void digest_with_damage(Totals& t, const std::string& label, const Slots& parts, uint32_t seed, int damaged) {
    t.add(label.c_str(), decode_digest(parts), parts);
    Lcg r{seed};
    for (int k = 0; k < damaged; ++k) {
        const size_t slot = r.next() % parts.size();
        // An empty pick is passed over, not drawn again, so fewer than `damaged` copies may be
        // added and their numbers may have gaps.
        if (!parts[slot].first || parts[slot].second == 0) continue;
        std::vector<uint8_t> copy(parts[slot].first, parts[slot].first + parts[slot].second);
        Slots damagedParts = parts;
        if (k % 3 == 0) {
            // The new length is 0 to size - 1, so the copy is always shorter.
            copy.resize(r.next() % copy.size());
        } else {
            const int flips = 1 + int(r.next() % 4);
            for (int f = 0; f < flips; ++f) {
                // Past the 8-byte descriptor most of the time, so that the damage reaches the values.
                const size_t at = copy.size() > 8 && r.next() % 8 ? 8 + r.next() % (copy.size() - 8) : r.next() % copy.size();
                copy[at] ^= uint8_t(1u << (r.next() % 8));
            }
        }
        // Points into `copy`, which lives only for this pass; the other slots still view the
        // undamaged streams.
        damagedParts[slot] = {copy.data(), uint32_t(copy.size())};
        t.add((label + " damaged " + std::to_string(k)).c_str(), decode_digest(damagedParts), damagedParts);
    }
}

void digest_generated(Totals& t) {
    uint32_t made = 0;
    for (uint32_t seed = 1; made < 160 && seed < 4000; ++seed) {
        tvxtest::FullStreamOptions o;
        // Seed 23, for example, gives 10 + 2 * 25 + 2000 = 2060 vertices; without the extra 2000
        // the range is 10 to 160.
        o.mesh.vertices = 10 + int32_t(seed % 7) * 25 + (seed % 23 == 0 ? 2000 : 0);
        o.mesh.sink_chance = seed % 3 == 0 ? 0.0 : seed % 3 == 1 ? 0.05 : 0.15;
        o.mesh.full_chance = seed % 5 == 0 ? 0.8 : 0.3;
        o.mesh.merge_chance = seed % 4 == 0 ? 0.0 : 0.5;
        // Chosen by `made`, not `seed`, so a seed that yields no mesh does not use up a
        // combination. With made = 3 there are no colours or flags, but normals and indexed
        // texture coordinates.
        o.colors = made % 7 != 3;
        o.normals = made % 5 != 2;
        o.texcoords = made % 6 != 4;
        o.flags = made % 2 == 0;
        o.indexed_colors = made % 2 == 0;
        o.indexed_normals = made % 4 < 2;
        o.indexed_texcoords = made % 3 == 0;
        const auto f = tvxtest::full_streams(seed, o);
        if (!f) continue;
        ++made;
        digest_with_damage(t, "generated " + std::to_string(seed), slots_of(*f), seed * 7919u, 24);
    }
}

void digest_bench_mesh(Totals& t) {
    std::optional<tvxtest::FullStreams> f;
    tvxtest::FullStreamOptions o;
    o.mesh.vertices = 50000;
    o.mesh.full_chance = 0.3;
    o.mesh.sink_chance = 0.002;
    // Takes the first seed that yields a mesh, so `f` holds a value below.
    for (uint32_t seed = 1; !f; ++seed) f = tvxtest::full_streams(seed, o);
    digest_with_damage(t, "bench mesh", slots_of(*f), 99, 12);
}

void digest_file(Totals& t, const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto parts = tvxfuzz::split_streams(data.data(), data.size());
    t.add(p.string().c_str(), decode_digest(parts), parts);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
            continue;
        }
        const std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else {
            files.push_back(p);
        }
    }
    // Directory iteration has no specified order and the total depends on order, so sorting makes
    // it repeatable.
    std::sort(files.begin(), files.end());
    Totals t;
    digest_generated(t);
    digest_bench_mesh(t);
    for (const auto& f : files) digest_file(t, f);
    std::printf("%llu inputs, %llu decoded, digest %016llx\n", (unsigned long long)t.inputs,
                (unsigned long long)g_decoded, (unsigned long long)t.all.h);
    return 0;
}
