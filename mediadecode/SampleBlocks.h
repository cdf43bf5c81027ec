// The sample block codec's block decoders: the 12-byte block header, byte blocks (stored, empty or
// arithmetic-coded), and the delta, wavelet, DCT, byte-plane and plain sample blocks.
#pragma once

#include "mediadecode/Code.h"
#include "mediadecode/DctComp.h"

#include <cstdint>
#include <vector>

// The block header: compressed length (the whole block, header included), data length (samples
// of a sample block, bytes of a byte block) and method word. Callers check that 12 bytes exist.
uint32_t getcomplen(const uint8_t* block);
uint32_t getdatalen(const uint8_t* block);
uint32_t getcompmeth(const uint8_t* block);
constexpr uint32_t gethlen(const uint8_t* = nullptr) { return 12; }

namespace tvx::mediadecode {
// A byte of a block payload of `length` bytes; past them it reads as 0.
inline uint8_t at(const uint8_t* p, uint32_t length, uint32_t i) { return i < length ? p[i] : 0; }
// A little-endian 32-bit field of such a payload, its missing bytes 0.
inline uint32_t at32(const uint8_t* p, uint32_t length, uint32_t i) {
    return uint32_t(at(p, length, i)) | uint32_t(at(p, length, i + 1)) << 8 | uint32_t(at(p, length, i + 2)) << 16 |
           uint32_t(at(p, length, i + 3)) << 24;
}
}  // namespace tvx::mediadecode

// Unpacks `count` run-packed values from `length` bytes: a control byte c, then (c & 0x7F) + 1
// values, one byte minus 128 each below 0x80, else 16-bit little-endian each. Values the bytes do
// not hold whole are 0. Answers the bytes used.
uint32_t rleunpack(const uint8_t* packed, uint32_t length, short* values, uint32_t count);

// Decodes sample blocks. It owns the arithmetic decoder that every byte block shares, the DCT
// state and the scratch memory, all grown on demand and kept, so that a stream of like blocks
// allocates nothing once the first has decoded.
class SampleBlockDecoder {
public:
    SampleBlockDecoder();
    ~SampleBlockDecoder();
    SampleBlockDecoder(const SampleBlockDecoder&) = delete;
    SampleBlockDecoder& operator=(const SampleBlockDecoder&) = delete;

    // Decodes the sample block of `length` bytes at `block` (its compressed length, which the
    // caller checked to be at least 12 and present) into its data length's worth of samples at
    // `out`. Sets the counters from its header. A malformed block decodes as silence. Answers 0,
    // or -1 when memory runs out.
    int decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen, unsigned& datalen);

    // Decodes the byte block at `block`, of which `length` bytes belong to the enclosing block,
    // into at most `capacity` bytes (never more than its own data length) at `out`, zero-filling
    // the rest up to `fill` (at most the capacity). Sets the counters from its header (0 when the
    // header does not fit). Answers the bytes the block takes in its enclosing block: its
    // compressed length, at least the header and at most `length`.
    uint32_t decompress(const uint8_t* block, uint32_t length, uint8_t* out, uint32_t capacity, unsigned& complen,
                        unsigned& datalen, uint32_t fill = UINT32_MAX);

    int wvl1decompress(const uint8_t* block, uint32_t length, short* out, unsigned& complen, unsigned& datalen);

    // The bytes the last byte block delivered before its zero fill.
    uint32_t delivered() const { return delivered_; }

    dctcomp& dct() { return dct_; }
    // Grows a scratch byte buffer to at least `size` (std::bad_alloc when memory runs out; the
    // stream decoder answers -1 for it).
    static void reserve_bytes(std::vector<uint8_t>& buffer, size_t size);
    std::vector<uint8_t>& bytes_a() { return bytes_a_; }

private:
    int decode(const uint8_t* block, uint32_t length, short* out, uint32_t samples, int depth);
    int planes(const uint8_t* payload, uint32_t length, short* out, uint32_t samples);
    int plain(const uint8_t* payload, uint32_t length, short* out, uint32_t samples);
    int delta(const uint8_t* payload, uint32_t length, short* out, uint32_t samples, int depth);

    CCode code_;
    dctcomp dct_;
    std::vector<uint8_t> bytes_a_, bytes_b_;
    std::vector<int32_t> bands_, work_;
    uint32_t delivered_ = 0;
};
