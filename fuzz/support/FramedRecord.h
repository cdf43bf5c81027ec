// Puts fuzz input in a buffer the way a record reader finds it: its length word, then its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "fileformat/io/Bytes.h"
#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"

namespace tvxfuzz {

// `size` is bounded by the caller, so it fits the 32-bit length word.
inline void frame_record(CTvx_FileBuffer& buffer, const uint8_t* data, size_t size) {
    uint8_t size_word[4];
    tvx::store_le32(size_word, uint32_t(size));
    buffer.Write(size_word, 4);
    if (size > 0) buffer.Write(data, int32_t(size));
}

// Loads the framed input into `object` as the loader reads a record (a sized block read at the
// given file version); answers Load's answer.
template <class T>
bool load_framed(T* object, const uint8_t* data, size_t size, uint32_t version) {
    CTvx_FileBuffer buffer;
    frame_record(buffer, data, size);
    CTvx_HunkFile reader(&buffer, false);
    reader.SetVersion(version);
    CTvx_HunkFile record(&reader);
    return object->Load(&record);
}

}  // namespace tvxfuzz
