// Test-only writer of "CIS3.0" still-image streams, in layers: the header with raw overrides,
// subband blocks on the test arithmetic encoder, band placement with a zerotree walk in the
// decoder's row order, the integer forward wavelet and lossless colour transform, and the
// byte-plane and palette forms. It shares no product code.
#pragma once

#include "support/mediadecode/ArithmeticEncoder.h"
#include "support/fileformat/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tvxtest {

struct CisPlaneHeader {
    uint8_t detail_free = 0;
    uint8_t shift = 0;
};

// Every header field; sizes left empty are filled in by the stream writers.
struct CisHeader {
    std::string signature = "CIS3.0";
    uint16_t width = 0, height = 0;
    uint8_t bits_per_pixel = 24;
    uint8_t colour = 1;
    uint8_t kind = 1;
    uint8_t transform = 1;
    uint8_t byte26 = 1, byte27 = 1;
    uint8_t levels = 0;
    std::vector<CisPlaneHeader> planes;  // one (grey) or three
    size_t extra_header_bytes = 0;       // skipped bytes between the plane headers and H
    std::optional<int16_t> header_size;  // H; by default the real extent plus the extra bytes
    std::optional<uint32_t> body_size;
    std::vector<uint32_t> level_sizes;   // by default those of the written levels
};

// The header bytes for a body of `body` bytes in levels of the given sizes.
Bytes cis_header(const CisHeader& h, uint32_t body, const std::vector<uint32_t>& level_sizes);

// One subband block: A, B, C, the count table (kind 5), the coded values (each -C..C + 1,
// coded as value + C), the end symbol and "cod". `n` is 2C + 1 or 2C + 2.
Bytes cis_block(uint8_t kind, int16_t a, int16_t b, int16_t c, uint16_t n, const std::vector<int32_t>& values,
                bool marker = true);

// A plane in the wavelet domain: padded width >> shift by padded height >> shift values, the
// low band of level 0 at the top left and each level's detail bands around it.
struct CisPlane {
    std::vector<int32_t> values;
    CisPlaneHeader header;
};

// A whole wavelet stream from planes already in the coefficient domain. Every block gets C =
// the band's largest magnitude and A = C, B = -C, so that dequantisation is the identity. With
// zerotrees, a zero whose finer descendants are all zero becomes a zerotree root.
struct CisWavelet {
    CisHeader header;
    std::vector<CisPlane> planes;
    bool zerotrees = true;
};
Bytes cis_wavelet_stream(const CisWavelet& image);

// The padded sizes of an image with the given levels.
inline uint32_t cis_padded(uint32_t size, int levels) {
    const uint32_t step = 1u << levels;
    return (size + step - 1) / step * step;
}

// The integer forward wavelet that the integer reconstruction inverts step by step: `levels`
// levels over a plane of width x height values (both multiples of 2^levels), in place.
void int_forward_wavelet(std::vector<int32_t>& plane, uint32_t width, uint32_t height, int levels);

// The lossless colour transform of one pixel: Y, I, Q from blue, green, red.
void lossless_colour_forward(int32_t blue, int32_t green, int32_t red, int32_t& y, int32_t& i, int32_t& q);

// A byte-plane image (kind 2): grey (one block), 24-bit colour (three blocks with markers) or an
// 8-bit palette (count, entries, one block). Pixels are bytes, three per colour pixel (blue,
// green, red) or palette indices.
Bytes cis_byte_plane_stream(CisHeader header, const std::vector<uint8_t>& pixels,
                            const std::vector<uint8_t>& palette = {});

// A palette image (transform 100): `indices` (width x height, each below the palette size) split
// into L + 1 levels as the merge expects, each an adaptive block of P characters with "cod".
Bytes cis_palette_stream(CisHeader header, const std::vector<uint8_t>& palette_rgb,
                         const std::vector<uint8_t>& indices);

}  // namespace tvxtest
