// Seed corpora of the arithmetic decoder and the still-image decoder, written by the test
// encoders: every coding kind and image form, with zerotrees, detail-free levels and half-size
// chroma.
#include "fuzz/seeds/Seeds.h"
#include "support/mediadecode/ArithmeticEncoder.h"
#include "support/scene/HostileWorlds.h"
#include "support/mediadecode/StillImageWriter.h"

#include <random>
#include <vector>

namespace {

using namespace tvxtest;

// About three in four characters are drawn from the lowest six values and the rest from 0 to n -
// 1, so the counts are skewed while large values still turn up. n must not be 0, as it is used as
// a divisor.
std::vector<int32_t> characters(uint16_t n, size_t count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> v(count);
    for (auto& x : v) x = int32_t(rng() % (rng() % 4 ? std::min<uint16_t>(n, 6) : n));
    return v;
}

// Five header bytes, then the coded data. Both 16-bit numbers go low byte first: n = 2001 (0x07D1)
// becomes D1 07.
Bytes ccode_input(uint8_t variant, uint16_t n, uint16_t capacity, const Bytes& coded) {
    Bytes out = {variant, uint8_t(n), uint8_t(n >> 8), uint8_t(capacity), uint8_t(capacity >> 8)};
    out.insert(out.end(), coded.begin(), coded.end());
    return out;
}

// Builds one plane for grey and three for colour. Only the first plane takes `detail_free`, and
// only the two chroma planes take `chroma_shift`. The transform is not set here; images() fills it
// in for the wavelet forms.
CisHeader header(uint16_t w, uint16_t h, uint8_t levels, uint8_t kind, bool colour, uint8_t chroma_shift,
                 uint8_t detail_free) {
    CisHeader hd;
    hd.width = w;
    hd.height = h;
    hd.levels = levels;
    hd.kind = kind;
    hd.colour = colour;
    hd.bits_per_pixel = colour ? 24 : 8;
    hd.planes = {{detail_free, 0}};
    if (colour) hd.planes.insert(hd.planes.end(), 2, CisPlaneHeader{0, chroma_shift});
    return hd;
}

// Coefficients in -range .. range, w to a row. `levels` must not be negative, as it is used as a
// shift count.
std::vector<int32_t> plane(uint32_t w, uint32_t h, int levels, int32_t range, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> p(size_t(w) * h, 0);
    for (uint32_t r = 0; r < h; ++r)
        for (uint32_t c = 0; c < w; ++c) {
            // The low corner is filled completely: with 16 x 16 and 2 levels it is 4 x 4.
            // Elsewhere about one position in four gets a value and the others stay 0, which
            // leaves room for zerotrees.
            const bool low = r < (h >> levels) && c < (w >> levels);
            // With a range of 60 the remainder runs from 0 to 120 and the result from -60 to 60.
            // Low positions skip the one-in-four draw, so a changed size or level count shifts all
            // later values.
            if (low || rng() % 4 == 0) p[size_t(r) * w + c] = int32_t(rng() % uint32_t(2 * range + 1)) - range;
        }
    return p;
}

std::vector<Bytes> images() {
    std::vector<Bytes> out;
    struct Form {
        uint16_t w, h;
        uint8_t levels, kind;
        bool colour;
        uint8_t chroma_shift, detail_free, transform;
    };
    const Form forms[] = {{16, 16, 2, 1, false, 0, 0, 1}, {33, 17, 2, 5, true, 0, 0, 1},
                          {64, 32, 3, 3, true, 1, 0, 1},  {48, 40, 3, 1, true, 1, 1, 1},
                          {24, 24, 1, 3, false, 0, 0, 2}, {20, 12, 1, 3, true, 0, 0, 2}};
    uint32_t seed = 1;
    for (const Form& f : forms) {
        CisWavelet img{header(f.w, f.h, f.levels, f.kind, f.colour, f.chroma_shift, f.detail_free), {}, true};
        img.header.transform = f.transform;
        // The planes are sized from the padded dimensions, not from the picture's own, which
        // matters for forms such as 33 x 17.
        const uint32_t pw = cis_padded(f.w, f.levels), ph = cis_padded(f.h, f.levels);
        const int32_t range = f.kind == 3 ? 600 : 60;
        for (size_t p = 0; p < img.header.planes.size(); ++p) {
            // A plane with shift 1 has half the width and height and one level fewer, so its low
            // corner keeps its size: 64 x 32 with 3 levels and 32 x 16 with 2 both give 8 x 4. A
            // shift must not exceed the form's level count.
            const int s = img.header.planes[p].shift;
            img.planes.push_back({plane(pw >> s, ph >> s, f.levels - s, range, seed++), {}});
        }
        out.push_back(cis_wavelet_stream(img));
    }
    std::mt19937 rng(9);
    std::vector<uint8_t> px(12 * 5 * 3);
    for (auto& b : px) b = uint8_t(rng() % 8);
    out.push_back(cis_byte_plane_stream(header(12, 5, 0, 2, true, 0, 0), px));
    // The grey picture needs one byte per pixel, so it takes the first 12 * 5 = 60 of the 180
    // colour bytes.
    out.push_back(cis_byte_plane_stream(header(12, 5, 0, 2, false, 0, 0), std::vector<uint8_t>(px.begin(), px.begin() + 60)));
    CisHeader pal = header(12, 5, 0, 2, true, 0, 0);
    // header() gives colour pictures 24 bits; this one stores one index per pixel and must be set
    // to 8. The indices stay below 3 because the palette has three entries of three bytes.
    pal.bits_per_pixel = 8;
    std::vector<uint8_t> idx(60);
    for (auto& i : idx) i = uint8_t(rng() % 3);
    out.push_back(cis_byte_plane_stream(pal, idx, {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<uint8_t> idx2(13 * 7);
    for (auto& i : idx2) i = uint8_t(rng() % 3);
    // The same 13 * 7 = 91 indices and three-entry palette are packed twice, as colour and as
    // grey.
    out.push_back(cis_palette_stream(header(13, 7, 2, 1, true, 0, 0), {0, 0, 0, 50, 60, 70, 200, 10, 30}, idx2));
    out.push_back(cis_palette_stream(header(13, 7, 2, 1, false, 0, 0), {0, 0, 0, 50, 60, 70, 200, 10, 30}, idx2));
    return out;
}

}  // namespace

TVX_SEEDS(ccode) {
    const std::vector<int32_t> few = characters(257, 300, 1);
    add(ccode_input(0, 257, 400, arith_encode(CodeVariant::Adaptive8, 257, few)));
    add(ccode_input(1, 257, 200, arith_encode(CodeVariant::Adaptive8, 257, few)));  // capacity too small
    add(ccode_input(2, 2001, 500, arith_encode(CodeVariant::Adaptive16, 2001, characters(2001, 400, 2))));
    const std::vector<int32_t> fixed = characters(31, 300, 3);
    // The fixed model needs its counts up front, so they are taken from the very characters being
    // coded. Variants 3 and 4 get the same coded data.
    add(ccode_input(3, 31, 300, arith_encode(CodeVariant::Fixed8, 31, fixed, fixed_counts_for(31, fixed))));
    add(ccode_input(4, 31, 300, arith_encode(CodeVariant::Fixed8, 31, fixed, fixed_counts_for(31, fixed))));
    Bytes cut = arith_encode(CodeVariant::Adaptive8, 257, few);
    // Half of a valid stream, with the header still announcing the full capacity, so the data ends
    // early.
    cut.resize(cut.size() / 2);
    add(ccode_input(0, 257, 400, cut));
    // Eight constant bytes that no encoder produced, under a large n and a small capacity.
    add(ccode_input(0, 16384, 10, Bytes(8, 0x55)));
}

// Flat pictures at the pixel cap of the fuzz build (256 x 256) and past it, in a few dozen bytes.
static std::vector<Bytes> near_the_cap() { return {flat_wavelet_stream(256, 4, 9), flat_wavelet_stream(512, 5, -9)}; }

TVX_SEEDS(cis_whole) {
    for (const Bytes& s : images()) add(s);
    for (const Bytes& s : near_the_cap()) add(s);
}

TVX_SEEDS(cis_progressive) {
    uint8_t step = 0;
    std::vector<Bytes> all = images();
    for (Bytes& s : near_the_cap()) all.push_back(std::move(s));
    for (const Bytes& s : all) {
        // The leading byte cycles through 0, 3, 6, 9 as the images go by, so neighbouring streams
        // get different values.
        Bytes in = {uint8_t(step++ * 3 % 12)};
        in.insert(in.end(), s.begin(), s.end());
        add(in);
    }
}
