// Runs the whole geometry decoder over streams made by the test writers and keeps the face sets
// until the test ends.
#pragma once

#include "geomdecode/DecodeContext.h"
#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"
#include "support/fileformat/ByteWriter.h"

#include <array>
#include <optional>
#include <vector>

namespace geomtest {

// One optional stream per slot of the input list.
using StreamSet = std::array<std::optional<tvxtest::Bytes>, VCIFSListCompressed::kSlots>;

struct FullDecode {
    int32_t result = -1;
    VCIFSList out;
    uint32_t count = 0;
    VRIndexedFaceSet** sets = nullptr;
    uint64_t bytes = 0;  // allocated by the decode, counted through the allocation hook

    FullDecode() = default;
    FullDecode(const FullDecode&) = delete;
    ~FullDecode() {
        for (uint32_t i = 0; sets && i < count; ++i) sets[i]->release();
        out.release();
    }
    const VRIndexedFaceSet& operator[](size_t i) const { return *sets[i]; }
};

// Decodes `streams` (the bytes stay the test's); `fail_after` arms the allocation hook.
inline void decode_all(const StreamSet& streams, FullDecode& d, int64_t fail_after = -1) {
    std::array<VCBitStream, VCIFSListCompressed::kSlots> bits;
    std::array<tvxtest::Bytes, VCIFSListCompressed::kSlots> copies;
    VCIFSListCompressed in;
    for (uint32_t f = 0; f < VCIFSListCompressed::kSlots; ++f) {
        if (!streams[f]) continue;
        copies[f] = *streams[f];
        bits[f].set(uint32_t(copies[f].size()), copies[f].data());
        in.set(VCIFSField(f), &bits[f]);
    }
    tvx::geomdecode::reset_allocation_hook(fail_after);
    d.result = in.decode(d.out);
    d.bytes = tvx::geomdecode::allocation_hook().bytes;
    tvx::geomdecode::reset_allocation_hook();
    d.out.get(d.count, &d.sets);
    for (uint32_t f = 0; f < VCIFSListCompressed::kSlots; ++f) in.set(VCIFSField(f), nullptr);
}

template <class A>
std::vector<float> values_of(const A& array) {
    return std::vector<float>(array.values, array.values + size_t(array.count) * A::kComponents);
}
inline std::vector<int32_t> ints_of(const VRMFInt32& array) {
    return std::vector<int32_t>(array.values, array.values + array.count);
}

}  // namespace geomtest
