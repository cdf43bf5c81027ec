// Fuzz target of the geometry decoder's entropy blocks. Header: the block kind (byte 0 mod 4:
// Huffman, zero-run, run-length bits, run-length integers), the entry count or length cap
// (bytes 1-2, 12 bits), the raw width of raw entries (byte 3), then for a Huffman block one kind bit per
// entry; the rest is the block's bits.
#include "fuzz/support/FuzzTarget.h"

#include "geomdecode/BinaryChunk.h"
#include "geomdecode/HuffmanBlocks.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int kind = data[0] % 4;
    const uint32_t n = (uint32_t(data[1]) | uint32_t(data[2]) << 8) & 0x0FFF;
    const uint8_t width = data[3] % 40;
    size_t at = 4;
    std::vector<HuffmanDataType> entries(n);
    if (kind == 0) {
        for (uint32_t i = 0; i < n; ++i) {
            const size_t byte = at + i / 8;
            const bool raw = byte < size && (data[byte] >> (i % 8)) & 1;
            entries[i].kind = raw ? tvx::geomdecode::kEntryRaw : tvx::geomdecode::kEntryCoded;
            entries[i].width = width;
        }
        at += (n + 7) / 8;
    }
    if (at > size) at = size;
    tvx::geomdecode::DecodeContext ctx;
    BinaryChunk chunk;
    BinaryStrReadRec in;
    ctx.guarded([&] {
        if (!appendToChunk(chunk, data + at, uint32_t(size - at))) return false;
        in.chunk = &chunk;
        initBinReadStream(in);
        tvx::geomdecode::GeomVector<uint8_t> bits;
        tvx::geomdecode::GeomVector<int32_t> ints;
        switch (kind) {
        case 0: return decompress_by_huffman(ctx, in, n, entries.data());
        case 1: return decompressHuffmanRLE(ctx, in, entries.data(), n);
        case 2: return rle_decode(ctx, in, n, bits);
        default: return rle_index_decode(ctx, in, n, ints);
        }
    });
    return 0;
}
