// Compressed geometry streams and their descriptors.
#include "geomdecode/VCBitStream.h"

#include <cstring>

namespace {

// Compares exactly five bytes, without a terminator, so the pointer must have at least that many
// readable.
bool has_magic(const void* bytes) { return std::memcmp(bytes, "VCBin", 5) == 0; }

}  // namespace

// Takes no length, so the caller must guarantee seven readable bytes; on failure `id` keeps its
// old value.
int32_t getContentID(const void* bytes, VCBitStreamContentID& id) {
    if (!bytes || !has_magic(bytes)) return tvx::geomdecode::kResultBadStream;
    id = VCBitStreamContentID(static_cast<const uint8_t*>(bytes)[6]);
    return tvx::geomdecode::kResultOk;
}

// Reads one byte further than getContentID, so eight bytes must be readable.
int32_t getSubVersion(const void* bytes, uint32_t& subVersion) {
    if (!bytes || !has_magic(bytes)) return tvx::geomdecode::kResultBadStream;
    subVersion = static_cast<const uint8_t*>(bytes)[7];
    return tvx::geomdecode::kResultOk;
}

int32_t VCBitStream::set(uint32_t length, void* bytes) {
    length_ = length;
    bytes_ = static_cast<uint8_t*>(bytes);
    VCBitStreamContentID id = VCBS_NONE;
    // The order matters: null and length are ruled out before getContentID reads through the
    // pointer.
    if (!bytes || length < tvx::geomdecode::kDescriptorBytes || getContentID(bytes, id) != tvx::geomdecode::kResultOk) {
        length_ = 0;
        bytes_ = nullptr;
        id_ = VCBS_NONE;
        return tvx::geomdecode::kResultBadStream;
    }
    id_ = id;
    return tvx::geomdecode::kResultOk;
}

int32_t VCBitStream::get(VCBitStreamContentID& id) const {
    id = id_;
    return tvx::geomdecode::kResultOk;
}

int32_t VCBitStream::get(uint32_t& length) const {
    length = length_;
    return tvx::geomdecode::kResultOk;
}

// Hands out the stored pointer itself, not a copy, so it dangles after release(); a null `bytes`
// asks for the length alone.
int32_t VCBitStream::get(uint32_t& length, void** bytes) const {
    length = length_;
    if (bytes) *bytes = bytes_;
    return tvx::geomdecode::kResultOk;
}

int32_t VCBitStream::release() {
    // The buffer given to set() must come from a matching new[]; nulling the pointer afterwards
    // makes a repeated call harmless.
    delete[] bytes_;
    bytes_ = nullptr;
    length_ = 0;
    return tvx::geomdecode::kResultOk;
}
