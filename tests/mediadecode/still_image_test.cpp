// The still-image stream end to end: header geometry, placed coefficients, exact round trips of
// the lossless, byte-plane and palette forms, the level-by-level call sequence, the progressive
// front end, and hostile headers and blocks.
#include "fileformat/io/Bytes.h"
#include "mediadecode/CodImage.h"
#include "mediadecode/LSObj.h"
#include "mediadecode/LsDecode.h"
#include "mediadecode/YIQ.h"
#include "support/mediadecode/StillImageWriter.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

using namespace tvxtest;

namespace {

const char* chars(const Bytes& b) { return reinterpret_cast<const char*>(b.data()); }
int32_t len(const Bytes& b) { return int32_t(b.size()); }

CisHeader grey_header(uint16_t w, uint16_t h, uint8_t levels, uint8_t kind, uint8_t detail_free = 0) {
    CisHeader hd;
    hd.width = w;
    hd.height = h;
    hd.levels = levels;
    hd.kind = kind;
    hd.colour = 0;
    hd.bits_per_pixel = 8;
    hd.planes = {{detail_free, 0}};
    return hd;
}

CisHeader colour_header(uint16_t w, uint16_t h, uint8_t levels, uint8_t kind, uint8_t chroma_shift = 0,
                        uint8_t detail_free = 0) {
    CisHeader hd = grey_header(w, h, levels, kind, detail_free);
    hd.colour = 1;
    hd.bits_per_pixel = 24;
    hd.planes = {{detail_free, 0}, {0, chroma_shift}, {0, chroma_shift}};
    return hd;
}

// A whole decode: the status and the bitmap.
struct Whole {
    int32_t status;
    Bytes bitmap;
};

Whole decode_whole(const Bytes& s) {
    const int32_t size = CLsDecode::GetImageDataSize(chars(s), len(s));
    if (size < 0) return {CLsDecode::kFailed, {}};
    Whole w{0, Bytes(size_t(size), 0xEE)};
    w.status = CLsDecode::DecodeMemory(chars(s), len(s), reinterpret_cast<char*>(w.bitmap.data()), size);
    return w;
}

uint32_t le32(const Bytes& b, size_t at) { return tvx::load_le32(b.data() + at); }

// The bitmap's pixels as 0x00RRGGBB words, read from its own headers (colour table for 8 bits).
std::vector<uint32_t> bitmap_words(const Bytes& bmp) {
    const uint32_t offset = le32(bmp, 16), w = le32(bmp, 24), h = le32(bmp, 28), bits = le32(bmp, 36);
    const uint32_t step = bits / 8, row = (w * step + 3) / 4 * 4;
    std::vector<uint32_t> out;
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            const uint8_t* p = bmp.data() + offset + r * row + c * step;
            if (step == 1) p = bmp.data() + 64 + 4 * *p;
            out.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    }
    return out;
}

// A plane of `levels` wavelet levels with sparse values in -range..range: every detail band of
// a level at or above `zero_from` is zero, so that zerotrees and 8-bit silent bands occur.
std::vector<int32_t> sparse_plane(uint32_t w, uint32_t h, int levels, int32_t range, uint32_t seed, int zero_from = 99) {
    std::mt19937 rng(seed);
    std::vector<int32_t> p(size_t(w) * h, 0);
    for (uint32_t r = 0; r < h; ++r) {
        for (uint32_t c = 0; c < w; ++c) {
            // The level whose detail band holds (r, c): the smallest k with r or c beyond level
            // k - 1's region.
            int k = 0;
            while (k < levels && (r >= (h >> (levels - k)) || c >= (w >> (levels - k)))) ++k;
            if (k == 0) {
                p[size_t(r) * w + c] = int32_t(rng() % uint32_t(2 * range + 1)) - range;
            } else if (k < zero_from && rng() % 3 == 0) {
                p[size_t(r) * w + c] = int32_t(rng() % uint32_t(2 * range + 1)) - range;
            }
        }
    }
    return p;
}

// Feeds an LSObj `step` bytes at a time (0: all at once), calling as the texture does; answers
// every call.
struct Feed {
    std::vector<int32_t> answers;
    std::vector<uint32_t> pixels;
};

Feed feed(const Bytes& s, uint32_t w, uint32_t h, size_t step) {
    Feed f;
    f.pixels.assign(size_t(w) * h, 0);
    Bytes buffer(s.size(), 0);
    LSObj obj(reinterpret_cast<char*>(buffer.data()), reinterpret_cast<char*>(f.pixels.data()));
    obj.SetPixelBufferSize(w, h);
    obj.SetCodedBuffer(reinterpret_cast<char*>(buffer.data()), len(buffer));
    size_t have = 0;
    while (have < s.size()) {
        const size_t n = step ? std::min(step, s.size() - have) : s.size();
        std::copy(s.begin() + long(have), s.begin() + long(have + n), buffer.begin() + long(have));
        have += n;
        obj.available = int32_t(have);
        for (;;) {
            const int32_t r = obj.DecodeIncremental();
            f.answers.push_back(r);
            if (r != LSObj::kPreview) break;
        }
    }
    return f;
}

}  // namespace

// ---- header geometry and placed coefficients ----

// A 100 x 60 colour image with L = 3 pads to 104 x 64; level 0 covers 13 x 8 samples of each plane,
// which the level decode places exactly (A = C, B = -C: dequantisation is the identity).
TEST(StillImageGeometry, LevelZeroPlacesTheLowBandOfEveryPlane) {
    CisWavelet img{colour_header(100, 60, 3, 1), {}, true};
    for (uint32_t p = 0; p < 3; ++p) img.planes.push_back({sparse_plane(104, 64, 3, 120, 10 + p), {}});
    const Bytes s = cis_wavelet_stream(img);
    CCodImage image;
    ASSERT_EQ(image.ReadFile(chars(s), len(s)), 1);
    EXPECT_EQ(image.PaddedWidth(), 104);
    EXPECT_EQ(image.PaddedHeight(), 64);
    std::vector<int16_t> planes(3 * 104 * 64, 0);
    ASSERT_EQ(image.Decompress(0, planes.data(), len(s)), 1);
    EXPECT_EQ(image.Plane(0).Width() >> image.Plane(0).Levels(), 13);
    EXPECT_EQ(image.Plane(0).Height() >> image.Plane(0).Levels(), 8);
    for (int p = 0; p < 3; ++p) {
        for (int r = 0; r < 64; ++r) {
            for (int c = 0; c < 104; ++c) {
                const int want = r < 8 && c < 13 ? img.planes[size_t(p)].values[size_t(r * 104 + c)] : 0;
                ASSERT_EQ(planes[size_t(p * 104 * 64 + r * 104 + c)], want) << p << " " << r << " " << c;
            }
        }
    }
}

// A zerotree symbol at band 1, level 1, position (0, 0) of a plane with L' - D = 3 marks the 2 x 2
// square at rows 0..1, columns C1..C1 + 1 of level 2 (C1 = 4, half of level 2's width 8) and the
// 4 x 4 square at rows 0..3, columns 8..11 of level 3.
TEST(StillImageBlocks, AZerotreeRootMarksItsDescendants) {
    CYIQ plane;
    const char header[2] = {0, 0};
    plane.ReadFile(header);
    ASSERT_TRUE(plane.InitDecompress(16, 16, 3));
    // Band 1 of level 1 is rows 0..1, columns 2..3: C = 3, so the zerotree symbol is 4.
    const Bytes block = cis_block(1, 3, -3, 3, 8, {4, 1, -3, 2});
    ASSERT_EQ(plane.DecompressBlock(chars(block), len(block), 0, 1, 1, 1), len(block));
    const int16_t* v = plane.Values();
    EXPECT_EQ(v[0 * 16 + 2], 0);
    EXPECT_EQ(v[0 * 16 + 3], 1);
    EXPECT_EQ(v[1 * 16 + 2], -3);
    EXPECT_EQ(v[1 * 16 + 3], 2);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const bool level2 = r < 2 && c >= 4 && c < 6;
            const bool level3 = r < 4 && c >= 8 && c < 12;
            if (r < 2 && c >= 2 && c < 4) continue;
            ASSERT_EQ(v[r * 16 + c], level2 || level3 ? -126 : 0) << r << " " << c;
        }
    }
    // Level 2's band 1 (rows 0..3, columns 4..7) now takes symbols only where no marker stands:
    // 16 positions less the 4 marked ones.
    std::vector<int32_t> twelve(12, 1);
    const Bytes next = cis_block(1, 1, -1, 1, 4, twelve);
    ASSERT_EQ(plane.DecompressBlock(chars(next), len(next), 0, 2, 1, 1), len(next));
    for (int r = 0; r < 4; ++r)
        for (int c = 4; c < 8; ++c) EXPECT_EQ(v[r * 16 + c], r < 2 && c < 6 ? 0 : 1) << r << " " << c;
}

// Dequantisation: v > 0 becomes v * A / C, v < 0 becomes v * B / -C, truncated toward zero; an
// 8-bit band with C = 0 at a level >= 1 is zero and consumes no symbols.
TEST(StillImageBlocks, DequantisesAndSilencesZeroBands) {
    CYIQ plane;
    const char header[2] = {0, 0};
    plane.ReadFile(header);
    ASSERT_TRUE(plane.InitDecompress(8, 8, 1));
    // Low band 4 x 4, C = 3, A = 100, B = -50: 3 -> 300 / 3 = 100, 1 -> 33, 2 -> 66;
    // -1 -> (-1 x -50) / -3 = -16 (truncated toward zero), -3 -> 150 / -3 = -50.
    const Bytes low = cis_block(1, 100, -50, 3, 7, {3, 1, -1, -3, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(plane.DecompressBlock(chars(low), len(low), 0, 0, 0, 1), len(low));
    const int16_t* v = plane.Values();
    EXPECT_EQ((std::vector<int>{v[0], v[1], v[2], v[3], v[8]}), (std::vector<int>{100, 33, -16, -50, 66}));
    // Band 0 of level 1 (rows 4..7, columns 0..3) pre-filled, then a C = 0 block whose coded part
    // holds only the end symbol: the band becomes 0.
    int16_t* w = plane.Values();
    for (int r = 4; r < 8; ++r)
        for (int c = 0; c < 4; ++c) w[r * 8 + c] = 55;
    const Bytes silent = cis_block(1, 0, 0, 0, 1, {});
    ASSERT_EQ(plane.DecompressBlock(chars(silent), len(silent), 0, 1, 0, 1), len(silent));
    for (int r = 4; r < 8; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(v[r * 8 + c], 0);
    EXPECT_EQ(plane.TableA(0, 0), 100);
    EXPECT_EQ(plane.TableB(0, 0), -50);
    EXPECT_EQ(plane.TableC(0, 0), 3);
}

// The marker is searched at the returned position, then 1 to 4 bytes before it, then 1 after.
TEST(StillImageBlocks, MarkerSearchOrder) {
    struct Case {
        const char* data;
        int32_t pos, want;
    };
    const Case cases[] = {
        {"....cod...", 4, 7},   // at the position
        {"...cod....", 4, 6},   // one before
        {"cod.......", 4, 3},   // four before
        {".....cod..", 4, 8},   // one after
        {"......cod.", 4, 4},   // two after: not searched
        {"..codcod..", 4, 5},   // two before is searched ahead of one after
        {"....co", 4, 4},       // cut by the end
    };
    for (const Case& c : cases) {
        const int32_t n = int32_t(std::strlen(c.data));
        EXPECT_EQ(CYIQ::InputEndOfBlock(c.data, 0, n, c.pos), c.want) << c.data;
    }
}

// ---- exact round trips ----

struct LosslessCase {
    const char* label;
    uint16_t width, height;
    uint8_t levels, kind;
    bool colour;
    int32_t amplitude;  // pixels within 128 +- amplitude
};

void PrintTo(const LosslessCase& c, std::ostream* os) { *os << c.label; }

class LosslessRoundTrip : public ::testing::TestWithParam<LosslessCase> {};

// Pixels through the lossless colour transform (or Y = pixel - 128 for grey) and the integer
// forward wavelet come back exactly.
TEST_P(LosslessRoundTrip, GivesBackEveryPixel) {
    const LosslessCase& c = GetParam();
    const uint32_t pw = cis_padded(c.width, c.levels), ph = cis_padded(c.height, c.levels);
    std::mt19937 rng(c.width * 7u + c.height);
    std::vector<uint32_t> want;
    CisWavelet img{c.colour ? colour_header(c.width, c.height, c.levels, c.kind)
                            : grey_header(c.width, c.height, c.levels, c.kind),
                   {}, true};
    img.header.transform = 2;
    std::vector<std::vector<int32_t>> planes(c.colour ? 3 : 1, std::vector<int32_t>(size_t(pw) * ph, 0));
    for (uint32_t r = 0; r < c.height; ++r) {
        for (uint32_t col = 0; col < c.width; ++col) {
            auto px = [&] { return int32_t(128 - c.amplitude + int32_t(rng() % uint32_t(2 * c.amplitude + 1))); };
            const size_t at = size_t(r) * pw + col;
            if (c.colour) {
                const int32_t b = px(), g = px(), red = px();
                lossless_colour_forward(b, g, red, planes[0][at], planes[1][at], planes[2][at]);
                want.push_back(uint32_t(b) | uint32_t(g) << 8 | uint32_t(red) << 16);
            } else {
                const int32_t g = px();
                planes[0][at] = g - 128;
                want.push_back(uint32_t(g) * 0x010101u);
            }
        }
    }
    for (auto& p : planes) {
        int_forward_wavelet(p, pw, ph, c.levels);
        img.planes.push_back({p, {}});
    }
    const Bytes s = cis_wavelet_stream(img);
    const Whole w = decode_whole(s);
    ASSERT_EQ(w.status, CLsDecode::kDone);
    EXPECT_EQ(bitmap_words(w.bitmap), want);
    // The front end decodes such an image whole once every byte is there.
    const Feed f = feed(s, c.width, c.height, 0);
    EXPECT_EQ(f.answers, (std::vector<int32_t>{LSObj::kComplete}));
    EXPECT_EQ(f.pixels, want);
    const Feed halves = feed(s, c.width, c.height, s.size() / 2 + 1);
    EXPECT_EQ(halves.answers, (std::vector<int32_t>{LSObj::kNeedBytes, LSObj::kComplete}));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LosslessRoundTrip,
    ::testing::Values(LosslessCase{"grey_wide_symbols_padded", 37, 21, 2, 3, false, 127},
                      LosslessCase{"colour_wide_symbols_padded", 29, 19, 2, 3, true, 127},
                      LosslessCase{"grey_no_levels", 6, 5, 0, 3, false, 127},
                      LosslessCase{"grey_byte_symbols", 16, 16, 2, 1, false, 10},
                      LosslessCase{"colour_fixed_model", 20, 12, 1, 5, true, 8},
                      LosslessCase{"colour_three_levels", 64, 40, 3, 3, true, 60}),
    NameByLabel());

TEST(BytePlaneRoundTrip, GreyRowsArePaddedBehindTheGreyTable) {
    CisHeader h = grey_header(5, 3, 0, 2);
    const std::vector<uint8_t> px = {0, 1, 2, 3, 4, 250, 251, 252, 253, 254, 128, 0, 255, 7, 9};
    const Bytes s = cis_byte_plane_stream(h, px);
    const Whole w = decode_whole(s);
    ASSERT_EQ(w.status, CLsDecode::kDone);
    // Width 5: row bytes 5, padding 3; pixel offset 64 + 1024; 256 colours used and important.
    EXPECT_EQ(le32(w.bitmap, 16), 1088u);
    EXPECT_EQ(le32(w.bitmap, 36), 8u);
    EXPECT_EQ(le32(w.bitmap, 44), 24u);
    EXPECT_EQ(le32(w.bitmap, 4), 1088u + 24u);
    EXPECT_EQ(le32(w.bitmap, 56), 256u);
    EXPECT_EQ(le32(w.bitmap, 60), 256u);
    EXPECT_EQ(le32(w.bitmap, 64 + 4 * 200), 0x00C8C8C8u);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 5; ++c) EXPECT_EQ(w.bitmap[size_t(1088 + r * 8 + c)], px[size_t(r * 5 + c)]);
        for (int c = 5; c < 8; ++c) EXPECT_EQ(w.bitmap[size_t(1088 + r * 8 + c)], 0);
    }
    std::vector<uint32_t> want;
    for (uint8_t g : px) want.push_back(g * 0x010101u);
    EXPECT_EQ(feed(s, 5, 3, 0).pixels, want);
}

TEST(BytePlaneRoundTrip, ColourPlanesAndPaletteGiveBackEveryPixel) {
    std::mt19937 rng(5);
    {
        CisHeader h = colour_header(7, 3, 0, 2);
        std::vector<uint8_t> px(7 * 3 * 3);
        for (auto& b : px) b = uint8_t(rng());
        const Bytes s = cis_byte_plane_stream(h, px);
        const Whole w = decode_whole(s);
        ASSERT_EQ(w.status, CLsDecode::kDone);
        std::vector<uint32_t> want;
        for (size_t i = 0; i < 21; ++i) want.push_back(px[3 * i] | px[3 * i + 1] << 8 | px[3 * i + 2] << 16);
        EXPECT_EQ(bitmap_words(w.bitmap), want);
        EXPECT_EQ(feed(s, 7, 3, 3).pixels, want);
    }
    {
        CisHeader h = colour_header(6, 2, 0, 2);
        h.bits_per_pixel = 8;
        const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60, 70, 80, 90};  // 3 entries: b, g, r
        const std::vector<uint8_t> idx = {0, 1, 2, 2, 1, 0, 1, 1, 1, 0, 0, 2};
        const Bytes s = cis_byte_plane_stream(h, idx, palette);
        const Whole w = decode_whole(s);
        ASSERT_EQ(w.status, CLsDecode::kDone);
        // Three table entries: pixel offset 64 + 12, total size grown by 12, colours used 3.
        EXPECT_EQ(le32(w.bitmap, 16), 76u);
        EXPECT_EQ(le32(w.bitmap, 56), 3u);
        EXPECT_EQ(le32(w.bitmap, 4), 76u + 16u);
        std::vector<uint32_t> want;
        for (uint8_t i : idx) want.push_back(palette[3 * i] | palette[3 * i + 1] << 8 | palette[3 * i + 2] << 16);
        EXPECT_EQ(bitmap_words(w.bitmap), want);
        EXPECT_EQ(feed(s, 6, 2, 0).pixels, want);
    }
}

struct PaletteCase {
    const char* label;
    uint16_t width, height;
    uint8_t levels;
    bool colour;
    uint16_t colours;
};

void PrintTo(const PaletteCase& c, std::ostream* os) { *os << c.label; }

class PaletteRoundTrip : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteRoundTrip, MergesItsLevelsBackIntoTheImage) {
    const PaletteCase& c = GetParam();
    std::mt19937 rng(c.width + c.levels);
    std::vector<uint8_t> palette(size_t(c.colours) * 3), idx(size_t(c.width) * c.height);
    for (auto& b : palette) b = uint8_t(rng());
    for (auto& i : idx) i = uint8_t(rng() % c.colours);
    CisHeader h = c.colour ? colour_header(c.width, c.height, c.levels, 1) : grey_header(c.width, c.height, c.levels, 1);
    const Bytes s = cis_palette_stream(h, palette, idx);
    const Whole w = decode_whole(s);
    ASSERT_EQ(w.status, CLsDecode::kDone);
    std::vector<uint32_t> want;
    for (uint8_t i : idx) {
        const uint8_t* e = &palette[size_t(i) * 3];
        want.push_back(c.colour ? uint32_t(e[0] | e[1] << 8 | e[2] << 16) : e[0] * 0x010101u);
    }
    EXPECT_EQ(bitmap_words(w.bitmap), want);
    EXPECT_EQ(feed(s, c.width, c.height, 0).pixels, want);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PaletteRoundTrip,
                         ::testing::Values(PaletteCase{"five_by_three_one_level", 5, 3, 1, true, 4},
                                           PaletteCase{"grey_two_levels", 13, 7, 2, false, 16},
                                           PaletteCase{"colour_full_palette", 33, 17, 3, true, 256},
                                           PaletteCase{"no_levels", 4, 4, 0, true, 2}),
                         NameByLabel());

// The example: 5 x 3 with L = 1 stores 6 coarse indices at level 1 and S(0) = 9 at level 0.
TEST(PaletteLayout, FiveByThreeSplitsSixAndNine) {
    CisHeader h = colour_header(5, 3, 1, 1);
    const std::vector<uint8_t> palette = {0, 0, 0, 1, 1, 1};
    const std::vector<uint8_t> idx(15, 1);
    const Bytes s = cis_palette_stream(h, palette, idx);
    CCodImage image;
    ASSERT_EQ(image.ReadFile(chars(s), len(s)), 1);
    const size_t body = size_t(image.DataStart()) + 6;
    EXPECT_EQ(le32(s, body), 6u);  // S(1)
}

// ---- level-by-level decoding ----

Bytes constant_grey(uint16_t side, uint8_t levels, int32_t low) {
    CisWavelet img{grey_header(side, side, levels, 3), {}, false};
    std::vector<int32_t> p(size_t(side) * side, 0);
    for (int r = 0; r < (side >> levels); ++r)
        for (int c = 0; c < (side >> levels); ++c) p[size_t(r) * side + c] = low;
    img.planes.push_back({p, {}});
    return cis_wavelet_stream(img);
}

TEST(LevelDecode, CallSequence) {
    // Header size 58: grey with L = 3 (48 bytes) and 10 skipped bytes.
    CisWavelet img{grey_header(32, 32, 3, 1), {}, true};
    img.header.extra_header_bytes = 10;
    img.planes.push_back({sparse_plane(32, 32, 3, 50, 3), {}});
    const Bytes s = cis_wavelet_stream(img);
    CCodImage image;
    ASSERT_EQ(image.ReadFile(chars(s), len(s)), 1);
    ASSERT_EQ(image.DataStart(), 58);
    const int32_t size = CLsDecode::GetImageDataSize(chars(s), len(s), 0);
    // Rows of 32 bytes (byte 20 = 8) x 32, 1078, one plane of 32 x 32 x 2.
    EXPECT_EQ(size, 32 * 32 + 1078 + 2048);
    std::vector<char> work(size_t(size), 0);
    int32_t counter = 0;
    auto call = [&](int32_t available) {
        return CLsDecode::DecodeMemory(chars(s), len(s), work.data(), size, 0, available, &counter);
    };
    EXPECT_EQ(call(20), CLsDecode::kNeedBytes);
    const int32_t level0 = 58 + int32_t(image.LevelSize(0));
    EXPECT_EQ(call(level0 - 1), CLsDecode::kNeedBytes);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(call(level0), CLsDecode::kLevelDone);
    EXPECT_EQ(counter, 1);
    // The bitmap headers describe level 0: 4 x 4.
    EXPECT_EQ(tvx::load_le32(reinterpret_cast<uint8_t*>(work.data()) + 24), 4u);
    EXPECT_EQ(call(len(s)), CLsDecode::kLevelDone);
    EXPECT_EQ(call(len(s)), CLsDecode::kLevelDone);
    EXPECT_EQ(call(len(s)), CLsDecode::kDone);
    EXPECT_EQ(counter, 4);
    EXPECT_EQ(call(len(s)), CLsDecode::kFailed);  // no level 4
}

TEST(LevelDecode, RefusesTheWholeOnlyKinds) {
    const std::vector<uint8_t> palette = {0, 0, 0, 9, 9, 9};
    const Bytes kinds[] = {
        [] {
            CisWavelet img{grey_header(16, 16, 1, 3), {}, true};
            img.header.transform = 2;
            img.planes.push_back({std::vector<int32_t>(256, 1), {}});
            return cis_wavelet_stream(img);
        }(),
        cis_byte_plane_stream(grey_header(4, 4, 0, 2), std::vector<uint8_t>(16, 3)),
        cis_palette_stream(colour_header(4, 4, 1, 1), palette, std::vector<uint8_t>(16, 1)),
    };
    for (const Bytes& s : kinds) {
        std::vector<char> work(100000);
        int32_t counter = 0;
        EXPECT_EQ(CLsDecode::DecodeMemory(chars(s), len(s), work.data(), int32_t(work.size()), 0, len(s), &counter),
                  CLsDecode::kNotLevelByLevel);
    }
}

// L = 6 with every byte there: the first call decodes levels 0 to 3 and shows level 3 enlarged 8
// times; the second decodes 4 and 5 and shows level 5 doubled; the third decodes level 6 and
// completes. A constant low band of 4096 halves at every level, so every sample shows
// (Y >> b) + 128 = 64 + 128 = 0xC0; the doubled preview averages two equal words to one more
// (half of each, plus one), except where it copies its first rows and columns.
TEST(Progressive, PreviewsAtMostFourHalvingsAwayTwoPerCall) {
    const Bytes s = constant_grey(256, 6, 4096);
    std::vector<uint32_t> pixels(256 * 256, 0);
    Bytes buffer = s;
    LSObj obj(reinterpret_cast<char*>(buffer.data()), reinterpret_cast<char*>(pixels.data()));
    obj.SetPixelBufferSize(256, 256);
    obj.SetCodedBuffer(reinterpret_cast<char*>(buffer.data()), len(buffer));
    CCodImage image;
    ASSERT_EQ(image.ReadFile(chars(s), len(s)), 1);
    // Bytes for levels 0 and 1 only: no preview level yet.
    obj.available = int32_t(image.LevelStart(2));
    EXPECT_EQ(obj.DecodeIncremental(), LSObj::kNeedBytes);
    EXPECT_EQ(obj.LevelsDecoded(), 2);
    EXPECT_EQ(pixels, std::vector<uint32_t>(256 * 256, 0));
    obj.available = len(s);
    const std::vector<uint32_t> flat(256 * 256, 0x00C0C0C0u);
    EXPECT_EQ(obj.DecodeIncremental(), LSObj::kPreview);
    EXPECT_EQ(obj.LevelsDecoded(), 4);
    EXPECT_EQ(pixels, flat);
    std::fill(pixels.begin(), pixels.end(), 0u);
    EXPECT_EQ(obj.DecodeIncremental(), LSObj::kPreview);
    EXPECT_EQ(obj.LevelsDecoded(), 6);
    std::vector<uint32_t> doubled(256 * 256);
    for (int r = 0; r < 256; ++r) {
        const int rr = r == 0 ? 1 : r;  // the first two rows are equal
        for (int c = 0; c < 256; ++c)
            doubled[size_t(r * 256 + c)] = rr % 2 == 1 && (c % 2 == 1 || c == 0) ? 0x00C0C0C0u : 0x00C1C1C1u;
    }
    EXPECT_EQ(pixels, doubled);
    std::fill(pixels.begin(), pixels.end(), 0u);
    EXPECT_EQ(obj.DecodeIncremental(), LSObj::kComplete);
    EXPECT_EQ(obj.LevelsDecoded(), 7);
    EXPECT_EQ(pixels, flat);
    EXPECT_EQ(obj.DecodeIncremental(), LSObj::kComplete);
}

struct ProgressiveCase {
    const char* label;
    uint16_t width, height;
    uint8_t levels, kind, chroma_shift, detail_free;
    bool colour;
};

void PrintTo(const ProgressiveCase& c, std::ostream* os) { *os << c.label; }

class ProgressiveEqualsWhole : public ::testing::TestWithParam<ProgressiveCase> {};

// The last level of a progressive decode gives the whole decode's pixels, whatever the arrivals.
TEST_P(ProgressiveEqualsWhole, ForAnyArrivalSizes) {
    const ProgressiveCase& c = GetParam();
    const uint32_t pw = cis_padded(c.width, c.levels), ph = cis_padded(c.height, c.levels);
    CisWavelet img{c.colour ? colour_header(c.width, c.height, c.levels, c.kind, c.chroma_shift, c.detail_free)
                            : grey_header(c.width, c.height, c.levels, c.kind, c.detail_free),
                   {}, true};
    const int32_t range = c.kind == 3 ? 900 : 100;
    for (int p = 0; p < (c.colour ? 3 : 1); ++p) {
        const int shift = p == 0 ? 0 : c.chroma_shift;
        const int detail_free = p == 0 ? c.detail_free : 0;
        const int lv = c.levels - shift;
        img.planes.push_back(
            {sparse_plane(pw >> shift, ph >> shift, lv, range, uint32_t(p + 1), lv - detail_free + 1 - (p == 1)), {}});
    }
    const Bytes s = cis_wavelet_stream(img);
    const Whole w = decode_whole(s);
    ASSERT_EQ(w.status, CLsDecode::kDone);
    const std::vector<uint32_t> want = bitmap_words(w.bitmap);
    for (size_t step : {size_t(0), size_t(1), size_t(97), size_t(1000)}) {
        const Feed f = feed(s, c.width, c.height, step);
        EXPECT_EQ(f.answers.back(), LSObj::kComplete) << step;
        EXPECT_EQ(f.pixels, want) << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ProgressiveEqualsWhole,
    ::testing::Values(ProgressiveCase{"grey_adaptive", 40, 24, 2, 1, 0, 0, false},
                      ProgressiveCase{"colour_fixed_model", 33, 17, 2, 5, 0, 0, true},
                      ProgressiveCase{"colour_wide_half_chroma", 64, 32, 3, 3, 1, 0, true},
                      ProgressiveCase{"colour_half_chroma_detail_free", 48, 40, 3, 1, 1, 1, true},
                      ProgressiveCase{"grey_detail_free_top", 32, 32, 3, 3, 0, 2, false}),
    NameByLabel());

// ---- hostile headers and blocks ----

struct HostileCase {
    const char* label;
    std::function<Bytes()> make;
    // The level-by-level front end writes no bitmap rows: a depth it cannot write does not stop it.
    int32_t progressive = LSObj::kFailed;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.label; }

Bytes lossy_colour() {
    CisWavelet img{colour_header(16, 16, 2, 1), {}, true};
    for (uint32_t p = 0; p < 3; ++p) img.planes.push_back({sparse_plane(16, 16, 2, 20, p), {}});
    return cis_wavelet_stream(img);
}

Bytes patched(Bytes s, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) s[at++] = b;
    return s;
}

template <class F>
Bytes with_header(F edit) {
    CisHeader h = colour_header(16, 16, 2, 1);
    edit(h);
    CisWavelet img{h, {}, true};
    const uint32_t pw = cis_padded(h.width, h.levels), ph = cis_padded(h.height, h.levels);
    for (size_t p = 0; p < h.planes.size(); ++p) {
        const int shift = std::min<int>(h.planes[p].shift, h.levels);
        img.planes.push_back({sparse_plane(pw >> shift, ph >> shift, h.levels - shift, 20, uint32_t(p), 1), {}});
    }
    return cis_wavelet_stream(img);
}

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, FailsWholeAndProgressive) {
    const Bytes s = GetParam().make();
    const int32_t size = CLsDecode::GetImageDataSize(chars(s), len(s));
    if (size >= 0) {
        Bytes out(size_t(size) + 64, 0xA5);
        EXPECT_EQ(CLsDecode::DecodeMemory(chars(s), len(s), reinterpret_cast<char*>(out.data()), size),
                  CLsDecode::kFailed);
        for (size_t i = size_t(size); i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
    }
    const Feed f = feed(s, 16, 16, 0);
    ASSERT_FALSE(f.answers.empty());
    EXPECT_EQ(f.answers.back(), GetParam().progressive);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, Hostile,
    ::testing::Values(
        HostileCase{"version_digit", [] { return patched(lossy_colour(), 3, {'2'}); }},
        HostileCase{"transform_7", [] { return patched(lossy_colour(), 25, {7}); }},
        HostileCase{"byte26_not_1", [] { return patched(lossy_colour(), 26, {0}); }},
        HostileCase{"levels_above_9", [] { return patched(lossy_colour(), 29, {10}); }},
        HostileCase{"header_shorter_than_its_fields", [] { return with_header([](CisHeader& h) { h.header_size = 30; }); }},
        HostileCase{"header_negative", [] { return with_header([](CisHeader& h) { h.header_size = -4; }); }},
        HostileCase{"header_beyond_the_buffer", [] { return with_header([](CisHeader& h) { h.header_size = 30000; }); }},
        HostileCase{"body_beyond_the_buffer", [] { return with_header([](CisHeader& h) { h.body_size = 1u << 30; }); }},
        HostileCase{"width_zero", [] { return patched(lossy_colour(), 16, {0, 0}); }},
        HostileCase{"pixels_above_the_cap", [] { return patched(lossy_colour(), 16, {0xFF, 0xFF, 0x01, 0x04}); }},
        HostileCase{"colour_flag_2", [] { return patched(lossy_colour(), 21, {2}); }},
        HostileCase{"luma_shift_1", [] { return with_header([](CisHeader& h) { h.planes[0].shift = 1; }); }},
        HostileCase{"chroma_shifts_differ", [] { return with_header([](CisHeader& h) { h.planes[1].shift = 1; }); }},
        HostileCase{"chroma_shift_2", [] {
            return with_header([](CisHeader& h) { h.planes[1].shift = h.planes[2].shift = 2; });
        }},
        HostileCase{"detail_free_above_levels", [] { return with_header([](CisHeader& h) { h.planes[0].detail_free = 3; }); }},
        HostileCase{"regions_of_two", [] { return with_header([](CisHeader& h) { h.width = 8; h.levels = 3; h.planes[0].detail_free = 0; }); }},
        HostileCase{"colour_depth_16", [] { return patched(lossy_colour(), 20, {16}); }, LSObj::kComplete},
        HostileCase{"coding_kind_4", [] { return patched(lossy_colour(), 24, {4}); }},
        HostileCase{"kind_9", [] { return patched(lossy_colour(), 24, {9}); }},
        HostileCase{"level_size_beyond_the_data", [] { return patched(lossy_colour(), 30, {0xFF, 0xFF, 0, 0}); }},
        HostileCase{"body_cut_short", [] {
            Bytes s = lossy_colour();
            const uint32_t body = le32(s, 10);
            return patched(s, 10, {uint8_t(body / 2), uint8_t(body / 2 >> 8), 0, 0});
        }},
        HostileCase{"byte_block_c_128", [] {
            Bytes s = lossy_colour();
            CCodImage image;
            image.ReadFile(chars(s), len(s));
            return patched(s, size_t(image.DataStart()) + 4, {128, 0});
        }},
        HostileCase{"negative_c", [] {
            Bytes s = lossy_colour();
            CCodImage image;
            image.ReadFile(chars(s), len(s));
            return patched(s, size_t(image.DataStart()) + 4, {0xFF, 0xFF});
        }}),
    NameByLabel());

// Whole-only forms with refused sizes or counts.
TEST(HostileWholeForms, AreRefused) {
    struct Case {
        const char* label;
        Bytes stream;
        uint16_t w, h;
    };
    const std::vector<uint8_t> palette = {0, 0, 0, 9, 9, 9};
    std::vector<Case> cases;
    {
        CisHeader h = grey_header(4, 4, 0, 2);
        h.bits_per_pixel = 4;
        cases.push_back({"grey_depth_4", cis_byte_plane_stream(h, std::vector<uint8_t>(16, 1)), 4, 4});
    }
    {
        CisHeader h = colour_header(4, 4, 0, 2);
        h.bits_per_pixel = 16;
        cases.push_back({"byte_plane_depth_16", cis_byte_plane_stream(h, std::vector<uint8_t>(48, 1)), 4, 4});
    }
    {
        CisHeader h = colour_header(4, 4, 0, 2);
        h.bits_per_pixel = 8;
        std::vector<uint8_t> big(3 * 257, 1);
        Bytes s = cis_byte_plane_stream(h, std::vector<uint8_t>(16, 1), big);
        cases.push_back({"byte_plane_palette_257", s, 4, 4});
    }
    {
        Bytes s = cis_palette_stream(colour_header(5, 3, 1, 1), palette, std::vector<uint8_t>(15, 1));
        CCodImage image;
        image.ReadFile(chars(s), len(s));
        const size_t at = size_t(image.DataStart()) + palette.size();
        cases.push_back({"palette_count_beyond_the_buffer", patched(s, at, {0xFF, 0xFF, 0, 0}), 5, 3});
        cases.push_back({"palette_count_negative", patched(s, at, {0xFF, 0xFF, 0xFF, 0xFF}), 5, 3});
        Bytes no_marker = s;
        for (size_t i = 0; i + 3 <= no_marker.size(); ++i)
            if (no_marker[i] == 'c' && no_marker[i + 1] == 'o' && no_marker[i + 2] == 'd') no_marker[i] = 'x';
        cases.push_back({"palette_without_markers", no_marker, 5, 3});
        cases.push_back({"palette_wide_symbols", patched(s, 24, {3}), 5, 3});
    }
    for (const Case& c : cases) {
        const Whole w = decode_whole(c.stream);
        EXPECT_EQ(w.status, CLsDecode::kFailed) << c.label;
        const Feed f = feed(c.stream, c.w, c.h, 0);
        EXPECT_EQ(f.answers.back(), LSObj::kFailed) << c.label;
    }
}

TEST(HostileSizes, SizeQueriesNeedCIS) {
    const Bytes s = lossy_colour();
    const Bytes not_cis = patched(s, 0, {'X'});
    EXPECT_EQ(CLsDecode::GetCodDataSize(chars(not_cis), len(not_cis)), CLsDecode::kNotCIS);
    EXPECT_EQ(CLsDecode::GetImageDataSize(chars(not_cis), len(not_cis)), CLsDecode::kNotCIS);
    EXPECT_EQ(CLsDecode::GetCodDataSize(chars(s), len(s)), len(s));
    // Rows of 16 x 3 bytes (already a multiple of 4) x 16 + 1088.
    EXPECT_EQ(CLsDecode::GetImageDataSize(chars(s), len(s)), 48 * 16 + 1088);
    // The parse itself checks only the digits: a stream not beginning with "CIS" still parses.
    CCodImage image;
    EXPECT_EQ(image.ReadFile(chars(not_cis), len(not_cis)), 1);
}

TEST(HostileSizes, AnImageOfAnotherSizeThanThePixelBufferFails) {
    const Bytes s = lossy_colour();
    EXPECT_EQ(feed(s, 16, 8, 0).answers.back(), LSObj::kFailed);
    EXPECT_EQ(feed(s, 16, 16, 0).answers.back(), LSObj::kComplete);
}
