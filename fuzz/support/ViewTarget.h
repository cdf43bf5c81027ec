// Shared body of the payload decoder fuzz targets: the input as a record payload in a memory
// buffer, read back through a decompressing view with a bounded amount of output.
#pragma once

#include "fileformat/io/FileBuffer.h"
#include "fileformat/records/HunkFile.h"

#include <cstddef>
#include <cstdint>

namespace tvxfuzz {

constexpr size_t kMaxInput = 64 * 1024;       // keeps each run short
constexpr size_t kMaxOutput = 4 * 1024 * 1024;  // RLE32 counts and runs can promise far more

inline void read_view(const uint8_t* data, size_t size, char method) {
    if (size > kMaxInput) return;
    CTvx_FileBuffer buffer;
    buffer.Write(data, int32_t(size));
    CTvx_HunkFile top(&buffer, false);
    CTvx_HunkFile view(&top, method);
    // Uneven piece sizes so that reads stop and resume inside items.
    static unsigned char out[4099];
    size_t total = 0, piece = 1;
    while (total < kMaxOutput) {
        int32_t want = int32_t(piece % sizeof out + 1);
        int32_t n = view.Get(out, want);
        total += size_t(n > 0 ? n : 0);
        if (n < want || view.IsError() != 0) break;
        piece = piece * 7 + 3;
    }
}

}  // namespace tvxfuzz
