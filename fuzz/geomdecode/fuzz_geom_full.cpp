// Fuzz target of the whole geometry decoder: one input split into up to nine streams, put into
// their slots and decoded; a successful decode must hand out face sets that keep their
// invariants, and no result may leak.
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/GeomStreamSet.h"

#include "geomdecode/VCIFSList.h"
#include "geomdecode/VRNode.h"

#include <cstdlib>

namespace {

// Every index list as long as coordIndex with its -1 entries at the same places, every index
// inside its array.
void check_list(const VRMFInt32& list, const VRMFInt32& coordIndex, const void* node, uint32_t values) {
    if (list.count == 0) return;
    if (!node || list.count != coordIndex.count) std::abort();
    for (uint32_t k = 0; k < list.count; ++k)
        if ((list.values[k] == -1) != (coordIndex.values[k] == -1) || list.values[k] < -1 ||
            (list.values[k] >= 0 && uint32_t(list.values[k]) >= values))
            std::abort();
}

void check(const VRIndexedFaceSet& fs) {
    if (!fs.coord) std::abort();
    check_list(fs.coordIndex, fs.coordIndex, fs.coord, fs.coord->point.count);
    check_list(fs.colorIndex, fs.coordIndex, fs.color, fs.color ? fs.color->color.count : 0);
    check_list(fs.normalIndex, fs.coordIndex, fs.normal, fs.normal ? fs.normal->vector.count : 0);
    check_list(fs.texCoordIndex, fs.coordIndex, fs.texCoord, fs.texCoord ? fs.texCoord->point.count : 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 22)) return 0;
    const auto parts = tvxfuzz::split_streams(data, size);
    VCBitStream streams[tvxfuzz::kGeomStreamSlots];
    VCIFSListCompressed in;
    for (size_t slot = 0; slot < parts.size(); ++slot) {
        if (!parts[slot].first) continue;
        // The streams only point at the bytes: the input is never written.
        streams[slot].set(parts[slot].second, const_cast<uint8_t*>(parts[slot].first));
        in.set(VCIFSField(slot), &streams[slot]);
    }
    VCIFSList out;
    if (in.decode(out) == 0) {
        uint32_t count = 0;
        VRIndexedFaceSet** sets = nullptr;
        out.get(count, &sets);
        for (uint32_t i = 0; i < count; ++i) {
            check(*sets[i]);
            sets[i]->release();
        }
        out.release();
    }
    for (size_t slot = 0; slot < tvxfuzz::kGeomStreamSlots; ++slot) in.set(VCIFSField(slot), nullptr);
    return 0;
}
