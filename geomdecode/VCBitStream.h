// One compressed geometry stream handed to the decoder: a length and the caller's bytes, with
// the content id read from the stream's 8-byte descriptor.
#pragma once

#include <cstdint>

// What a stream carries, from byte 6 of its descriptor.
enum VCBitStreamContentID : uint32_t {
    VCBS_NONE = 0,
    VCBS_COORD = 1,
    VCBS_COORD_INDEX = 2,
    VCBS_COLOR = 3,
    VCBS_COLOR_INDEX = 4,
    VCBS_TEXCOORD = 5,
    VCBS_TEXCOORD_INDEX = 6,
    VCBS_NORMAL = 7,
    VCBS_NORMAL_INDEX = 8,
    VCBS_FLAGS = 9,
};

namespace tvx::geomdecode {
// Result codes of the decoder and its hand-over objects.
constexpr int32_t kResultOk = 0;
constexpr int32_t kResultMissingStream = 1;  // the positions or connectivity stream is missing
constexpr int32_t kResultBadStream = 4;      // not in this format, or cannot be decoded
constexpr int32_t kResultNoMemory = 5;
// The descriptor every stream begins with: "VCBin", format version, content id, sub-version.
constexpr uint32_t kDescriptorBytes = 8;
}  // namespace tvx::geomdecode

class VCBitStream {
public:
    // Empty: length 0, no bytes, content id 0.
    VCBitStream() = default;

    // Points at `bytes` (not copied) and reads the content id from the descriptor. 4, and the
    // stream forgets the bytes again, when there are fewer than 8 or they do not begin "VCBin".
    int32_t set(uint32_t length, void* bytes);
    int32_t get(VCBitStreamContentID& id) const;
    int32_t get(uint32_t& length) const;
    int32_t get(uint32_t& length, void** bytes) const;
    // Frees the bytes the stream points at, which must have come from new uint8_t[]; callers
    // that own their bytes never call it.
    int32_t release();

private:
    uint32_t length_ = 0;
    uint8_t* bytes_ = nullptr;
    VCBitStreamContentID id_ = VCBS_NONE;
};

// The content id / sub-version of the descriptor in the first 8 bytes (the caller guarantees
// that many). 0, or 4 when the bytes do not begin "VCBin".
int32_t getContentID(const void* bytes, VCBitStreamContentID& id);
int32_t getSubVersion(const void* bytes, uint32_t& subVersion);
