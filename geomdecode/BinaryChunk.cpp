// The geometry decoder's byte buffer and bit reader.
#include "geomdecode/BinaryChunk.h"

#include "geomdecode/Limits.h"

#include <cmath>
#include <cstring>

// Keeps a growable byte buffer and reads it back as bytes or as bits. Appending grows the buffer
// and advances `used`; byte reads and the bit reader both move the chunk's single `readPos`. The
// bit reader fetches a whole byte ahead, so its position is `readPos` less the bits still held in
// `current`. The two kinds of read therefore mix correctly only when no bits are held, as after
// opening.
void resetBinaryChunk(BinaryChunk& chunk) { chunk.readPos = 0; }

void allocateChunkBlocks(BinaryChunk& chunk, uint32_t blocks) {
    const uint64_t capacity = uint64_t(chunk.capacity) + uint64_t(blocks) * tvx::geomdecode::kChunkBlockBytes;
    auto* grown = static_cast<uint8_t*>(tvx::geomdecode::try_allocate(size_t(capacity)));
    if (!grown) throw tvx::geomdecode::ChunkGrowthFailure();
    if (chunk.used) std::memcpy(grown, chunk.data, chunk.used);
    // The old capacity must still be in place here, as the allocation counters are lowered by the
    // size passed.
    tvx::geomdecode::release_allocation(chunk.data, chunk.capacity);
    chunk.data = grown;
    chunk.capacity = uint32_t(capacity);
}

bool appendToChunk(BinaryChunk& chunk, const void* bytes, uint32_t n) {
    // Summed in 64 bits so that a large `n` cannot wrap round and pass the cap test.
    const uint64_t end = uint64_t(chunk.used) + n;
    if (end > tvx::geomdecode::kMaxChunkBytes) return false;
    if (end > chunk.capacity) {
        const uint64_t excess = end - chunk.capacity;
        allocateChunkBlocks(chunk, uint32_t((excess >> 14) + 1));
    }
    if (n) std::memcpy(chunk.data + chunk.used, bytes, n);
    chunk.used = uint32_t(end);
    return true;
}

uint32_t readFromChunk(BinaryChunk& chunk, void* out, uint32_t n) {
    const uint32_t left = chunk.used > chunk.readPos ? chunk.used - chunk.readPos : 0;
    const uint32_t take = n < left ? n : left;
    if (take) std::memcpy(out, chunk.data + chunk.readPos, take);
    chunk.readPos += take;
    return take;
}

void initBinReadStream(BinaryStrReadRec& in) {
    in.current = 0;
    in.bitsInByte = 0;
    in.pastEnd = false;
}

int32_t openBinInFile(BinaryStrReadRec& in, BinaryChunk& chunk, int32_t* version, int32_t* contentId,
                      int32_t* subVersion) {
    initBinReadStream(in);
    in.chunk = &chunk;
    resetBinaryChunk(chunk);
    // Zeroed because a chunk under five bytes fills only part of it; the comparison then fails.
    uint8_t magic[5] = {};
    readFromChunk(chunk, magic, 5);
    if (std::memcmp(magic, "VCBin", 5) != 0) return 0;
    uint8_t rest[3] = {};
    readFromChunk(chunk, rest, 3);
    if (version) *version = rest[0];
    if (contentId) *contentId = rest[1];
    if (subVersion) *subVersion = rest[2];
    return 1;
}

void closeBinInFile(BinaryStrReadRec&) {}

float readFloat32(BinaryStrReadRec& in) {
    const uint32_t bits = readBits(in, 32);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace tvx::geomdecode {

uint64_t bits_left(const BinaryStrReadRec& in) {
    uint64_t bytes = 0;
    if (in.chunk && in.chunk->used > in.chunk->readPos) bytes = in.chunk->used - in.chunk->readPos;
    // Once past the end, the held bits are padding and are not counted.
    return bytes * 8 + (in.pastEnd ? 0 : in.bitsInByte);
}

void skip_bits(BinaryStrReadRec& in, uint64_t n) {
    const uint64_t inByte = n < in.bitsInByte ? n : in.bitsInByte;
    // Moves the remaining bits to the top, where `readBits` takes them from.
    in.current = uint8_t(unsigned(in.current) << inByte);
    in.bitsInByte = uint8_t(in.bitsInByte - inByte);
    n -= inByte;
    if (n == 0 || !in.chunk) return;
    const uint64_t bytes = n / 8;
    const uint32_t left = in.chunk->used > in.chunk->readPos ? in.chunk->used - in.chunk->readPos : 0;
    in.chunk->readPos += uint32_t(bytes < left ? bytes : left);
    // Fetches the next byte and drops its leading bits. Skipping 21 bits with 3 held uses those 3,
    // passes 2 whole bytes, then reads 2 bits.
    readBits(in, int32_t(n % 8));
}

int32_t width_for(uint64_t x) {
    // The addend just below 1 rounds fractions up but leaves powers of two alone: 8 gives 3, 9
    // gives 4.
    return int32_t(std::log(double(x)) / std::log(2.0) + 0.999999);
}

}  // namespace tvx::geomdecode
