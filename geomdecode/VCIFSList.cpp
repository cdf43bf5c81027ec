// The decoder's input and output lists.
#include "geomdecode/VCIFSList.h"

#include "geomdecode/DecodeContext.h"
#include "geomdecode/DecodeIFSList.h"
#include "geomdecode/VRNode.h"

#include <new>

namespace {

// Quantisation bits of a fresh table: what the coded streams were made with, by field.
constexpr uint32_t kDefaultQuantization[VCIFSListCompressed::kSlots] = {10, 0, 8, 0, 8, 0, 6, 0, 0, 0};

}  // namespace

// ---- input ----

VCIFSListCompressed::VCIFSListCompressed() : slots_(new VCBitStream* [kSlots] {}) {}

VCIFSListCompressed::~VCIFSListCompressed() { delete[] slots_; }

// An out-of-range field is ignored and still answers 0, so the result does not tell whether the
// stream was stored. VCIFS_NONE is 9 and there are ten slots, so it counts as a usable slot.
int32_t VCIFSListCompressed::set(VCIFSField field, VCBitStream* stream) {
    if (uint32_t(field) < count_) slots_[field] = stream;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSListCompressed::get(VCIFSField field, VCBitStream** stream) const {
    // A null `stream` is accepted and nothing is written.
    if (stream) *stream = uint32_t(field) < count_ ? slots_[field] : nullptr;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSListCompressed::decode(VCIFSList& out) {
    uint32_t count = 0;
    VRIndexedFaceSet** sets = nullptr;
    // The arguments do not follow the slot numbering: the normal streams (slots 6 and 7) go before
    // the texture coordinate streams (slots 4 and 5). Keep this order when adding or moving a
    // field.
    const int32_t result = decodeIFSList(slots_[VCIFS_COORD], slots_[VCIFS_COORD_INDEX], slots_[VCIFS_COLOR],
                                         slots_[VCIFS_COLOR_INDEX], slots_[VCIFS_NORMAL], slots_[VCIFS_NORMAL_INDEX],
                                         slots_[VCIFS_TEXCOORD], slots_[VCIFS_TEXCOORD_INDEX], slots_[VCIFS_FLAGS],
                                         count, sets);
    if (result != tvx::geomdecode::kResultOk) return result;
    // On success `out` owns the sets and their array from here on, so nothing below may touch
    // them. On failure they still belong to this method.
    if (out.set(count, sets) != tvx::geomdecode::kResultOk) {
        // The list could not take them: nothing may leak.
        for (uint32_t i = 0; i < count; ++i) {
            if (!sets[i]) continue;
            // A fresh node holds one reference, so this single release brings it to zero and frees
            // its index lists and attribute nodes. The delete alone would free only the object,
            // because the destructors free no arrays.
            sets[i]->release();
            delete sets[i];
        }
        delete[] sets;
        return tvx::geomdecode::kResultNoMemory;
    }
    return result;
}

int32_t VCIFSListCompressed::release() {
    for (uint32_t i = 0; i < count_; ++i) {
        if (!slots_[i]) continue;
        // The bytes must go before the stream object, which is the only holder of the pointer
        // here. A stream may sit in one slot only, since each filled slot is released and deleted
        // separately.
        slots_[i]->release();
        delete slots_[i];
        // Emptying the slot makes a second release() harmless and lets the list be filled again.
        slots_[i] = nullptr;
    }
    return tvx::geomdecode::kResultOk;
}

// ---- output ----

namespace {
using QuantizationTable = uint32_t[VCIFSListCompressed::kSlots];
// One table is ten 4-byte entries, so 3 face sets take 120 bytes. A count of 0 still asks for one
// table (40 bytes), so that an empty list gets a real allocation and a null result can only mean
// refusal.
size_t table_bytes(uint32_t count) { return sizeof(QuantizationTable) * (count ? count : 1); }
}  // namespace

VCIFSList::~VCIFSList() { tvx::geomdecode::release_allocation(quantization_, table_bytes(count_)); }

int32_t VCIFSList::set(uint32_t count, VRIndexedFaceSet** faceSets) {
    // Taken through the decoder's allocation path, so that a refusal here is testable too.
    auto* tables = static_cast<QuantizationTable*>(tvx::geomdecode::try_allocate(table_bytes(count)));
    // Nothing in the list has changed yet, so a refusal leaves the old tables, count and face sets
    // in place.
    if (!tables) return tvx::geomdecode::kResultNoMemory;
    // Each face set starts with 10 bits for positions, 8 for colours, 8 for texture coordinates
    // and 6 for normals; the index and flag fields get 0.
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t f = 0; f < VCIFSListCompressed::kSlots; ++f) tables[i][f] = kDefaultQuantization[f];
    // This has to run before count_ is overwritten, because the size passed along is worked out
    // from the old count.
    tvx::geomdecode::release_allocation(quantization_, table_bytes(count_));
    quantization_ = tables;
    count_ = count;
    face_sets_ = faceSets;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSList::get(uint32_t& count) const {
    count = count_;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSList::get(uint32_t& count, VRIndexedFaceSet*** faceSets) const {
    count = count_;
    if (faceSets) *faceSets = face_sets_;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSList::setQuantization(VCIFSField field, uint32_t bits) {
    // Writes the same value into the table of each face set. Before set() has made the tables, or
    // for a field outside them, the call does nothing and still answers 0.
    if (quantization_ && uint32_t(field) < VCIFSListCompressed::kSlots)
        for (uint32_t i = 0; i < count_; ++i) quantization_[i][field] = bits;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSList::setQuantization(VCIFSField field, uint32_t bits, uint32_t faceSet) {
    if (quantization_ && uint32_t(field) < VCIFSListCompressed::kSlots && faceSet < count_)
        quantization_[faceSet][field] = bits;
    return tvx::geomdecode::kResultOk;
}

uint32_t VCIFSList::getQuantization(VCIFSField field, uint32_t faceSet) const {
    // 0 is also the ordinary default of the index and flag fields, so it does not by itself signal
    // a bad field or face set.
    if (!quantization_ || uint32_t(field) >= VCIFSListCompressed::kSlots || faceSet >= count_) return 0;
    return quantization_[faceSet][field];
}

int32_t VCIFSList::setAutoRelease(bool on) {
    // The flag is only remembered here; neither release() nor the destructor looks at it.
    auto_release_ = on;
    return tvx::geomdecode::kResultOk;
}

int32_t VCIFSList::release() {
    if (face_sets_) {
        for (uint32_t i = 0; i < count_; ++i) delete face_sets_[i];
        delete[] face_sets_;
    }
    // With the pointer null and the count 0, a repeated release() does nothing and
    // getQuantization() answers 0 for any face set.
    face_sets_ = nullptr;
    count_ = 0;
    return tvx::geomdecode::kResultOk;
}
