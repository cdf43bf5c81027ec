// The decoder's hand-over lists: the compressed streams going in (one slot per field) and the
// indexed face sets coming out.
#pragma once

#include "geomdecode/VCBitStream.h"

#include <cstdint>

class VRIndexedFaceSet;

// A stream slot of the input list and a quantisation entry of the output list.
enum VCIFSField : uint32_t {
    VCIFS_COORD = 0,
    VCIFS_COORD_INDEX = 1,
    VCIFS_COLOR = 2,
    VCIFS_COLOR_INDEX = 3,
    VCIFS_TEXCOORD = 4,
    VCIFS_TEXCOORD_INDEX = 5,
    VCIFS_NORMAL = 6,
    VCIFS_NORMAL_INDEX = 7,
    VCIFS_FLAGS = 8,
    VCIFS_NONE = 9,
};

class VCIFSList;

class VCIFSListCompressed {
public:
    static constexpr uint32_t kSlots = 10;

    // Ten empty slots.
    VCIFSListCompressed();
    // Frees the slot array only; the streams stay with whoever made them.
    ~VCIFSListCompressed();
    VCIFSListCompressed(const VCIFSListCompressed&) = delete;
    VCIFSListCompressed& operator=(const VCIFSListCompressed&) = delete;

    // Puts / fetches the stream of a slot (not owned until release); a field outside the
    // slots changes nothing and fetches null.
    int32_t set(VCIFSField field, VCBitStream* stream);
    int32_t get(VCIFSField field, VCBitStream** stream) const;
    // Decodes the slots into `out`; on success `out` takes over the face sets. Answers the
    // decoder's result; on any other result `out` is left as it was.
    int32_t decode(VCIFSList& out);
    // Releases (frees the bytes of) and deletes every stream still in a slot. A caller that
    // owns the bytes clears its slots with set(field, nullptr) first.
    int32_t release();

private:
    uint32_t count_ = kSlots;
    VCBitStream** slots_ = nullptr;
};

class VCIFSList {
public:
    VCIFSList() = default;
    // Frees the quantisation tables only.
    ~VCIFSList();
    VCIFSList(const VCIFSList&) = delete;
    VCIFSList& operator=(const VCIFSList&) = delete;

    // Takes over `count` face sets and their array (made with new[]), with one default
    // quantisation table each. 0, or 5 when the tables cannot be allocated (nothing taken).
    int32_t set(uint32_t count, VRIndexedFaceSet** faceSets);
    int32_t get(uint32_t& count) const;
    int32_t get(uint32_t& count, VRIndexedFaceSet*** faceSets) const;
    int32_t setQuantization(VCIFSField field, uint32_t bits);
    int32_t setQuantization(VCIFSField field, uint32_t bits, uint32_t faceSet);
    int32_t setAutoRelease(bool on);
    bool getAutoRelease() const { return auto_release_; }
    // The quantisation bits of one field of one face set (0 outside the tables).
    uint32_t getQuantization(VCIFSField field, uint32_t faceSet) const;
    // Deletes the face-set objects and their array and empties the list. What the face sets
    // hold is not freed: the caller releases each face set first.
    int32_t release();

private:
    uint32_t count_ = 0;
    VRIndexedFaceSet** face_sets_ = nullptr;
    uint32_t (*quantization_)[VCIFSListCompressed::kSlots] = nullptr;
    bool auto_release_ = false;
};
