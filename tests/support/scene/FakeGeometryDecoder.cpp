// Test-only geometry decoder stand-in.
#include "support/scene/FakeGeometryDecoder.h"

#include "geomdecode/VRNode.h"

namespace tvxtest {

// Replaces the mesh code's geometry decoder with a function that notes the streams it is given and
// answers prepared face sets. The installed decoder is a static function without a context
// argument, so it finds the test's object through this pointer. It is set while a fake lives, and
// one fake at a time is assumed.
FakeGeometryDecoder* FakeGeometryDecoder::current_ = nullptr;

FakeGeometryDecoder::FakeGeometryDecoder() : previous_(CTvx_Mesh::SetGeometryDecoder(&decode)) { current_ = this; }

FakeGeometryDecoder::~FakeGeometryDecoder() {
    CTvx_Mesh::SetGeometryDecoder(previous_);
    current_ = nullptr;
}

namespace {

template <class A, class V>
void fill(A& array, const std::vector<V>& values) {
    // The count is in elements, not scalars: four Vec3 points give a count of 4 and an array of 12
    // values.
    array.count = uint32_t(values.size());
    array.values = new typename std::remove_pointer_t<decltype(array.values)>[values.size() * A::kComponents];
    for (size_t i = 0; i < values.size(); ++i) {
        if constexpr (A::kComponents == 1)
            array.values[i] = values[i];
        else
            for (uint32_t c = 0; c < A::kComponents; ++c) array.values[i * A::kComponents + c] = values[i][c];
    }
}

}  // namespace

int32_t FakeGeometryDecoder::decode(VCIFSListCompressed& in, VCIFSList& out) {
    FakeGeometryDecoder& self = *current_;
    ++self.calls;
    for (uint32_t f = 0; f < VCIFSListCompressed::kSlots; ++f) {
        // Starts as null so that a slot for which no stream is delivered is noted as absent.
        VCBitStream* s = nullptr;
        in.get(VCIFSField(f), &s);
        Slot slot;
        slot.present = s != nullptr;
        if (s) {
            VCBitStreamContentID id = VCBS_NONE;
            s->get(slot.length);
            s->get(id);
            slot.content_id = id;
        }
        self.seen[f] = slot;
    }
    // The input is noted before this exit, so a test of a failing decoder can still inspect it;
    // the output list is left untouched.
    if (self.result != 0) return self.result;
    const size_t n = self.face_sets.size();
    auto** sets = new VRIndexedFaceSet*[n ? n : 1];
    for (size_t i = 0; i < n; ++i) {
        const CannedFaceSet& c = self.face_sets[i];
        auto* fs = new VRIndexedFaceSet;
        fs->coord = new VRCoordinate;
        fill(fs->coord->point, c.coords);
        fill(fs->coordIndex, c.coord_index);
        // Without texture coordinates no node is made, but the texture index list is filled either
        // way.
        if (c.tex_coords) {
            fs->texCoord = new VRTextureCoordinate;
            fill(fs->texCoord->point, *c.tex_coords);
        }
        fill(fs->texCoordIndex, c.tex_coord_index);
        sets[i] = fs;
    }
    return out.set(uint32_t(n), sets);
}

}  // namespace tvxtest
