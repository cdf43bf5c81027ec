// Compressed geometry streams and their descriptors.
#include "geomdecode/VCBitStream.h"

#include <cstring>

namespace {

bool has_magic(const void* bytes) { return std::memcmp(bytes, "VCBin", 5) == 0; }

}  // namespace

int32_t getContentID(const void* bytes, VCBitStreamContentID& id) {
    if (!bytes || !has_magic(bytes)) return tvx::geom::kResultBadStream;
    id = VCBitStreamContentID(static_cast<const uint8_t*>(bytes)[6]);
    return tvx::geom::kResultOk;
}

int32_t getSubVersion(const void* bytes, uint32_t& subVersion) {
    if (!bytes || !has_magic(bytes)) return tvx::geom::kResultBadStream;
    subVersion = static_cast<const uint8_t*>(bytes)[7];
    return tvx::geom::kResultOk;
}

int32_t VCBitStream::set(uint32_t length, void* bytes) {
    length_ = length;
    bytes_ = static_cast<uint8_t*>(bytes);
    VCBitStreamContentID id = VCBS_NONE;
    if (!bytes || length < tvx::geom::kDescriptorBytes || getContentID(bytes, id) != tvx::geom::kResultOk) {
        length_ = 0;
        bytes_ = nullptr;
        id_ = VCBS_NONE;
        return tvx::geom::kResultBadStream;
    }
    id_ = id;
    return tvx::geom::kResultOk;
}

int32_t VCBitStream::get(VCBitStreamContentID& id) const {
    id = id_;
    return tvx::geom::kResultOk;
}

int32_t VCBitStream::get(uint32_t& length) const {
    length = length_;
    return tvx::geom::kResultOk;
}

int32_t VCBitStream::get(uint32_t& length, void** bytes) const {
    length = length_;
    if (bytes) *bytes = bytes_;
    return tvx::geom::kResultOk;
}

int32_t VCBitStream::release() {
    delete[] bytes_;
    bytes_ = nullptr;
    length_ = 0;
    return tvx::geom::kResultOk;
}
