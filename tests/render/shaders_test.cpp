// Span shaders on hand-made span records: each stage's formula, frame-bound runs with hidden
// pixels, the table bounds, and the chain table that wires them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/raster/PolyFiller.h"
#include "render/shaders/ShaderAlphaLut.h"
#include "render/shaders/ShaderChains.h"
#include "render/shaders/ShaderCombine.h"
#include "render/shaders/ShaderConstant.h"
#include "render/shaders/ShaderDot3.h"
#include "render/shaders/ShaderGouraud.h"
#include "render/shaders/ShaderManager.h"
#include "render/shaders/ShaderPhong.h"
#include "render/shaders/ShaderTexture.h"
#include "render/tlpolygon/TLLayout.h"
#include "scene/materials/LightTables.h"
#include "scene/textures/Texture.h"
#include "support/render/EngineTablesFixture.h"

namespace {

using tvx::render::ShaderId;

// A stretch of visible pixels in a span. The skip is 0 or minus the number of hidden pixels before
// it, the offset is the x distance from the span's start to its first pixel, and the pairs hold a
// pixel count with its scale.
struct Run {
    int32_t skip;
    float offset;
    std::vector<std::pair<int32_t, float>> pairs;
};

// Span records as the filler writes them.
class Records {
public:
    // Appends one record: six header words, then for each run its skip, offset and pairs, then an
    // end word. One run with one pair takes 6 + 2 + 2 + 1 = 11 words.
    void span(uint32_t first_pixel, float x, float y, float slope, const std::vector<Run>& runs) {
        // An index rather than a pointer, because the pushes below may move the vector's storage.
        const size_t start = words_.size();
        words_.resize(start + 6);
        int32_t visible = 0;
        for (const Run& r : runs) {
            words_.push_back(Union32::of_int(r.skip));
            words_.push_back(Union32::of_float(r.offset));
            for (auto [count, scale] : r.pairs) {
                words_.push_back(Union32::of_int(count));
                words_.push_back(Union32::of_float(scale));
                visible += count;
            }
        }
        // The end word is the lowest 32-bit integer, so it can't be mistaken for a positive pair
        // count or for a run's small negative skip.
        words_.push_back(Union32{0x80000000u});
        // The header is filled in last, since the visible count and the length are known only once
        // the runs are written. The length includes the header and the end word, so adding it to
        // the start gives the next record.
        words_[start] = Union32::of_int(visible);
        words_[start + 1] = Union32::of_int(int32_t(words_.size() - start));
        words_[start + 2] = Union32{first_pixel};
        words_[start + 3] = Union32::of_float(x);
        words_[start + 4] = Union32::of_float(y);
        words_[start + 5] = Union32::of_float(slope);
        ++spans_;
        pixels_ += visible;
    }
    const Union32* data() const { return words_.data(); }
    int32_t spans() const { return spans_; }
    int32_t pixels() const { return pixels_; }

private:
    std::vector<Union32> words_;
    int32_t spans_ = 0;
    int32_t pixels_ = 0;
};

// One stage in a shader manager of its own, with a 64-pixel frame and packed scratch buffers.
class StageRig {
public:
    // Sets the buffers, adds the stage and then initialises the manager, in that order. The
    // manager works on the addresses of this object's own members, so a rig must stay where it was
    // built.
    StageRig(CTvx_Shader* shader, const int32_t* moniker, bool reference = false) : shader_(shader) {
        // Room for eight buffers of 256 pixels, prefilled with a value that makes an unwritten
        // result stand out.
        scratch_.assign(8 * 256, 0xDEADBEEFu);
        frame.assign(64, 0);
        block_ = scratch_.data();
        manager_.SetBuffers(table_, &block_);
        EXPECT_TRUE(manager_.AddMoniker(shader, moniker));
        manager_.Init();
        // The path is a setting of the shader, not of the rig. Tests reuse one shader across rigs,
        // so each rig sets it afresh.
        shader->SetReferencePath(reference);
    }
    // Scratch buffer i as the manager lays it out for a batch of `pixels`.
    uint32_t* buffer(int32_t i, int32_t pixels) { return block_ + i * pixels; }
    void run(const Records& r) { manager_.DoSpans(r.spans(), r.pixels(), r.data(), frame.data()); }
    CTvx_ShaderManager& manager() { return manager_; }

    std::vector<uint32_t> frame;

private:
    CTvx_Shader* shader_;
    uint32_t* table_[8] = {};
    std::vector<uint32_t> scratch_;
    uint32_t* block_ = nullptr;
    CTvx_ShaderManager manager_;
};

// A batch of n pixels in one run of one span.
Records one_run(int32_t n) {
    Records r;
    r.span(0, 0.0f, 0.0f, 0.0f, {{0, 0.0f, {{n, 1.0f}}}});
    return r;
}

struct Combined {
    uint32_t in[3];
    uint32_t out;
};

// Runs a combining stage over the cases (inputs in moniker order) on both paths.
template <class Shader>
void check_combiner(Shader& shader, const int32_t* moniker, int inputs, const std::vector<Combined>& cases) {
    // Each case becomes one pixel of a single batch, so the cases are also tested at different
    // positions in it. The first moniker entry names the output and the rest the inputs.
    for (const bool reference : {false, true}) {
        SCOPED_TRACE(reference ? "reference" : "specialised");
        StageRig rig(&shader, moniker, reference);
        const int32_t n = int32_t(cases.size());
        // Filled again for each path: every rig has new scratch memory, and with a moniker such as
        // 1123 the stage overwrites its first input.
        for (int32_t k = 0; k < n; ++k)
            for (int i = 0; i < inputs; ++i) rig.buffer(moniker[i + 1], n)[k] = cases[size_t(k)].in[i];
        rig.run(one_run(n));
        for (int32_t k = 0; k < n; ++k) EXPECT_EQ(rig.buffer(moniker[0], n)[k], cases[size_t(k)].out) << k;
    }
}

class Shaders : public tvxtest::EngineTablesTest {};

// First case: floor(255 x 255 / 256) + 200 = 454, held at 255 without carrying into green. Second
// case: 128 x 128 / 256 + 10 = 74 = 0x4A. In the last case the full top bytes of the inputs leave
// no trace.
TEST_F(Shaders, MultiplyAddSaturatesAndFloorsPerChannel) {
    CTvx_ShaderMultiplyAdd ma;
    // [out, B, C, A]: min(255, A + floor(B C / 256)) in blue, green and red; top byte 0.
    check_combiner(ma, Tvx_BufferIdx1123, 3,
                   {{{0x000000FF, 0x000000FF, 0x000000C8}, 0x000000FF},
                    {{0x00808080, 0x00808080, 0x000A0A0A}, 0x004A4A4A},
                    {{0x00FF0000, 0x00010000, 0x00000000}, 0x00000000},
                    {{0x00FF0000, 0x00FF0000, 0x00000000}, 0x00FE0000},
                    {{0xFF000010, 0xFF000020, 0xFF000000}, 0x00000002}});
}

// Unlike the multiply-add stage, which floors, this one rounds to nearest. Exact halves go to the
// even neighbour: 128 x 3 / 256 = 1.5 becomes 2, and 128 x 5 / 256 = 2.5 becomes 2 as well.
TEST_F(Shaders, MultiplyRoundsHalfToEven) {
    CTvx_ShaderMultiply m;
    // B C / 256: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2, 0.50390625 -> 1, 254.00390625 -> 254.
    check_combiner(m, Tvx_BufferIdx312, 2,
                   {{{0x00000080, 0x00000001}, 0x00000000},
                    {{0x00008000, 0x00000300}, 0x00000200},
                    {{0x00800000, 0x00050000}, 0x00020000},
                    {{0x00000081, 0x00000001}, 0x00000001},
                    {{0x00FFFFFF, 0x00FFFFFF}, 0x00FEFEFE}});
}

TEST_F(Shaders, ConstantAndAlphaBlendsScaleByOneFactorPerChannel) {
    CTvx_ShaderMultiplyConstAdd mca;
    mca.SetConstant(0x00FF8000);  // red 255, green 128, blue 0
    // Red: floor(128 x 255 / 256) + 1 = 128. Green: 64 + 1 = 65 = 0x41. Blue has factor 0 and
    // keeps just the added 1.
    check_combiner(mca, Tvx_BufferIdx312, 2, {{{0x00808080, 0x00010101}, 0x00804101}});
    CTvx_ShaderAlphaBlend ab;
    CTvx_ShaderAlphaBlendInv abi;
    // Alpha 64: floor(255 x 64 / 256) = 63; inverted 191: floor(255 x 191 / 256) = 190.
    check_combiner(ab, Tvx_BufferIdx1123, 3, {{{0x40000000, 0x00FFFFFF, 0x00000000}, 0x003F3F3F},
                                              {{0x40000000, 0x00FFFFFF, 0x00F0F0F0}, 0x00FFFFFF}});
    // In the second case alpha 255 inverts to 0, so the colour drops out and the third input
    // passes unchanged.
    check_combiner(abi, Tvx_BufferIdx1123, 3, {{{0x40000000, 0x00FFFFFF, 0x00000000}, 0x00BEBEBE},
                                               {{0xFF123456, 0x00FFFFFF, 0x00010203}, 0x00010203}});
    CTvx_ShaderAdd add;
    // With one input the word is handed through whole, including the top byte that the blending
    // stages clear. What the output buffer held before plays no part.
    check_combiner(add, Tvx_BufferIdx23, 1, {{{0xAB123456}, 0xAB123456}});
}

TEST_F(Shaders, Dot3GivesTheLightAngleOfTheProductInAllBytes) {
    CTvx_ShaderDot3 dot3;
    // 32767 x 127 = 4161409, and shifting right by 8 gives 16255, the table index. The high byte
    // of that entry is the expected result.
    const uint32_t straight = ACosInv[16255] >> 8;  // 32767 x 127 / 256
    // The index is held within 0 to 16383 before the table is read: a negative product gives 0,
    // and 48513 falls back to the last entry. Multiplying by 0x01010101 copies the byte into all
    // four channels.
    check_combiner(dot3, Tvx_BufferIdx312, 2,
                   {// Opposite vectors (down and up): a negative product reads 0.
                    {{0x00008080, 0x00FF8080}, 0x00000000},
                    // Both straight up: m = 32767 x 127.
                    {{0xFFFF8080, 0x00FF8080}, straight * 0x01010101u},
                    // Longer than unit vectors: m >> 8 = 48513, read as the last entry.
                    {{0xFFFFFFFF, 0x00FFFFFF}, (ACosInv[16383] >> 8) * 0x01010101u}});
    // Pins the table's last entry, so the over-long case is known to expect full white and not
    // some smaller value.
    EXPECT_EQ(ACosInv[16383] >> 8, 255);
}

TEST_F(Shaders, LookupsReadTheLowByteInEveryTable) {
    // Three tables with different shapes, so a swapped output shows at once: grey for the base,
    // blue alone for layer 0 and red alone for layer 1.
    std::vector<uint32_t> base(256), l0(256), l1(256);
    for (uint32_t k = 0; k < 256; ++k) {
        base[k] = k * 0x010101u;
        l0[k] = k;
        l1[k] = k << 16;
    }
    CTvx_ShaderAlphaLut3 lut;
    lut.Init(base.data(), l0.data(), l1.data());
    for (const bool reference : {false, true}) {
        // Buffer 2 is both the input and the second output, so the stage must take the index byte
        // before it writes there.
        StageRig rig(&lut, Tvx_BufferIdx1232, reference);  // o0 = 1, o1 = 2, o2 = 3, in = 2
        rig.buffer(2, 2)[0] = 0x12345678;
        rig.buffer(2, 2)[1] = 0xFFFFFF01;
        rig.run(one_run(2));
        // Outputs come in the order layer 0, base, layer 1. The index is the low byte 0x78; the
        // other three bytes of the input are ignored.
        EXPECT_EQ(rig.buffer(1, 2)[0], 0x78u);
        EXPECT_EQ(rig.buffer(2, 2)[0], 0x787878u);
        EXPECT_EQ(rig.buffer(3, 2)[0], 0x780000u);
        EXPECT_EQ(rig.buffer(2, 2)[1], 0x010101u);
    }
}

TEST_F(Shaders, LookupPairsFollowTheirTablesEvenWhenChangedInPlace) {
    // The bump loop reads both colours of a byte from the interleaved pairs: they must be the
    // tables' entries side by side, rebuilt when a group sets its tables again, even when the
    // contents changed in place behind the same pointers, and black where a stage has no second
    // table.
    std::vector<uint32_t> base(256), layer(256);
    for (uint32_t k = 0; k < 256; ++k) {
        base[k] = 0x00010000u * k;
        layer[k] = 0x00FF0000u - k;
    }
    CTvx_ShaderAlphaLut2 lut;
    lut.Init(base.data(), layer.data());
    struct Entry {
        uint32_t byte, layer, base;
    };
    for (const Entry& e : {Entry{0, 0x00FF0000u, 0}, Entry{1, 0x00FEFFFFu, 0x00010000u},
                           Entry{255, 0x00FEFF01u, 0x00FF0000u}}) {
        // For byte b the layer colour is at 2b and the base colour at 2b + 1. For byte 255 the
        // layer entry is 0x00FF0000 - 255 = 0x00FEFF01.
        EXPECT_EQ(lut.pairs()[2 * e.byte], e.layer) << e.byte;
        EXPECT_EQ(lut.pairs()[2 * e.byte + 1], e.base) << e.byte;
    }
    // The same tables with new contents, set again for the next group.
    layer[7] = 0x00123456u;
    base[7] = 0x00654321u;
    // The pointers are the same as before, so a shortcut that rebuilds only on a changed pointer
    // would leave the old colours in the pairs. Byte 7 is found at entries 14 and 15.
    lut.Init(base.data(), layer.data());
    EXPECT_EQ(lut.pairs()[14], 0x00123456u);
    EXPECT_EQ(lut.pairs()[15], 0x00654321u);

    CTvx_ShaderAlphaLut1 single;
    single.Init(layer.data());
    EXPECT_EQ(single.pairs()[14], 0x00123456u);
    EXPECT_EQ(single.pairs()[15], 0u);
}

TEST_F(Shaders, FrameEntriesSkipHiddenPixelsAndScratchEntriesArePacked) {
    CTvx_ShaderMultiplyAdd ma;
    for (const bool reference : {false, true}) {
        StageRig rig(&ma, Tvx_BufferIdx0123, reference);
        // Span 1 at frame pixel 10: two visible, three hidden, two visible. Span 2 at pixel 40
        // starts with two hidden pixels.
        Records r;
        // The first run covers frame pixels 10 and 11. Three hidden ones follow, so the next run
        // starts at 10 + 2 + 3 = 15, and its offset is likewise 0.5 + 5 = 5.5.
        r.span(10, 0, 0, 0, {{0, 0.5f, {{2, 1.0f}}}, {-3, 5.5f, {{2, 1.0f}}}});
        // A run may hold several pairs, which follow each other without a gap: after two hidden
        // pixels, the pairs of 1 and 2 cover 42, then 43 and 44.
        r.span(40, 0, 0, 0, {{-2, 2.5f, {{1, 1.0f}, {2, 1.0f}}}});
        const int32_t n = r.pixels();
        ASSERT_EQ(n, 7);
        // With B and C at 0 the stage passes A through, so each visible frame pixel shows which
        // packed scratch entry it was given.
        for (int32_t k = 0; k < n; ++k) {
            rig.buffer(1, n)[k] = 0;
            rig.buffer(2, n)[k] = 0;
            rig.buffer(3, n)[k] = uint32_t(k + 1);  // A: the packed index + 1
        }
        rig.run(r);
        const int expected_pixels[] = {10, 11, 15, 16, 42, 43, 44};
        std::vector<uint32_t> expected(64, 0);
        for (int k = 0; k < 7; ++k) expected[size_t(expected_pixels[k])] = uint32_t(k + 1);
        // Comparing the whole frame also catches writes to hidden pixels and to pixels outside the
        // spans.
        EXPECT_EQ(rig.frame, expected);
    }
}

TEST_F(Shaders, ConstantsFillTheirOutputsInMonikerOrder) {
    // Init takes the base colour first, but the first output buffer receives layer 0 and the
    // second the base.
    CTvx_ShaderConstant3 c;
    c.Init(0x111111, 0x222222, 0x333333);
    StageRig rig(&c, Tvx_BufferIdx234);
    rig.run(one_run(3));
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(rig.buffer(2, 3)[k], 0x222222u);  // layer 0
        EXPECT_EQ(rig.buffer(3, 3)[k], 0x111111u);  // base
        EXPECT_EQ(rig.buffer(4, 3)[k], 0x333333u);  // layer 1
    }
}

// The gradient record of the triangle (0, 0), (1, 0), (0, 1): values grow by their vertex
// differences per pixel in x and y.
CTvx_TriGradientCalc unit_gradient() { return CTvx_TriGradientCalc{0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}; }

// Vertex words of `stride` with the stage's data at word 3.
std::vector<uint32_t> vertex_words(int32_t stride, const std::vector<std::vector<float>>& data) {
    // The position words stay 0, because the tests hand the triangle's shape to the manager as a
    // separate gradient record. With stride 5, vertex k has its two data values at words 5k + 3
    // and 5k + 4.
    std::vector<uint32_t> v(size_t(3 * stride), 0);
    for (int k = 0; k < 3; ++k)
        for (size_t i = 0; i < data[size_t(k)].size(); ++i) tvx::render::tl::set_float(v.data(), k * stride + 3 + int32_t(i), data[size_t(k)][i]);
    return v;
}

TEST_F(Shaders, PointSamplingWrapsNegativeCoordinates) {
    std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(4, 4, new uint32_t[16]{0xA0, 0xA1, 0xA2, 0xA3, 0xB0, 0xB1, 0xB2, 0xB3,
                                                                              0xC0, 0xC1, 0xC2, 0xC3, 0xD0, 0xD1, 0xD2, 0xD3}));
    CTvx_ShaderTexture32 t;
    t.SetupTexture(tex.get());
    for (const bool reference : {false, true}) {
        StageRig rig(&t, Tvx_BufferIdx1, reference);
        // u = x / 4, v = y / 4 + 0.125: the run starts at u = -0.25, v = 0.25 (row 1).
        const std::vector<uint32_t> v = vertex_words(5, {{0.0f, 0.125f}, {0.25f, 0.125f}, {0.0f, 0.375f}});
        rig.manager().InitTriangle(unit_gradient(), v.data());
        Records r;
        // The span starts at x = -1, so u = -0.25, one texel left of column 0, which wraps to
        // column 3. Here v = 0.5 / 4 + 0.125 = 0.25, exactly row 1. Nine pixels cross the
        // texture's edge twice.
        r.span(0, -1.0f, 0.5f, 0.0f, {{0, 0.0f, {{9, 1.0f}}}});
        rig.run(r);
        const uint32_t expected[] = {0xB3, 0xB0, 0xB1, 0xB2, 0xB3, 0xB0, 0xB1, 0xB2, 0xB3};
        for (int k = 0; k < 9; ++k) EXPECT_EQ(rig.buffer(1, 9)[k], expected[k]) << k;
    }
}

TEST_F(Shaders, BilinearSamplingAtTexelCentresReturnsTheTexel) {
    std::unique_ptr<CTvx_Texture> tex(new CTvx_Texture(
        4, 2, new uint32_t[8]{0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00, 0x01020304, 0x05060708, 0, 0}));
    CTvx_ShaderTexture32bilinear b;
    b.SetupTexture(tex.get());
    StageRig rig(&b, Tvx_BufferIdx1);
    // u = x / 4 puts texel centres at x = 0.5, 1.5, ...; v = 1/4 is row 0's centre on 2 rows.
    const std::vector<uint32_t> v = vertex_words(5, {{0.0f, 0.25f}, {0.25f, 0.25f}, {0.0f, 0.25f}});
    rig.manager().InitTriangle(unit_gradient(), v.data());
    Records r;
    // At a centre the neighbour's weight is zero, so each pixel returns its own texel, top byte
    // included. The last pixel, at x = 3.5, lies in the last column.
    r.span(0, 0.5f, 0.5f, 0.0f, {{0, 0.0f, {{4, 1.0f}}}});
    rig.run(r);
    EXPECT_EQ(rig.buffer(1, 4)[0], 0x11223344u);
    EXPECT_EQ(rig.buffer(1, 4)[1], 0x55667788u);
    EXPECT_EQ(rig.buffer(1, 4)[2], 0x99AABBCCu);
    EXPECT_EQ(rig.buffer(1, 4)[3], 0xDDEEFF00u);
    // Halfway between texels 0 and 1 of row 0: each channel the floor of the mean; alpha of t00.
    Records half;
    half.span(0, 1.0f, 0.5f, 0.0f, {{0, 0.0f, {{1, 1.0f}}}});
    rig.run(half);
    // Red (0x22 + 0x66) / 2 = 0x44, green (0x33 + 0x77) / 2 = 0x55, blue (0x44 + 0x88) / 2 = 0x66.
    // The top byte is not blended and stays 0x11.
    EXPECT_EQ(rig.buffer(1, 1)[0], 0x11445566u);
}

TEST_F(Shaders, AbsentTexturesSampleOneZeroTexel) {
    std::unique_ptr<CTvx_Texture> empty(new CTvx_Texture());
    std::unique_ptr<CTvx_Texture> wide(new CTvx_Texture(131072, 0, nullptr));
    // Three kinds of missing image: no texture object, one without content, and one that claims a
    // width of 131072 but has height 0 and no pixels. The declared width must not be used for
    // addressing.
    for (CTvx_Texture* t : {static_cast<CTvx_Texture*>(nullptr), empty.get(), wide.get()}) {
        for (const bool bilinear : {false, true}) {
            std::unique_ptr<CTvx_ShaderTexture32> s(bilinear ? new CTvx_ShaderTexture32bilinear : new CTvx_ShaderTexture32);
            s->SetupTexture(t);
            StageRig rig(s.get(), Tvx_BufferIdx1);
            // Very large and negative coordinates: with a single texel to sample, each of them
            // must still land on it.
            const std::vector<uint32_t> v = vertex_words(5, {{123.0f, -7.0f}, {1e6f, 3.0f}, {-5.0f, 1e9f}});
            rig.manager().InitTriangle(unit_gradient(), v.data());
            Records r;
            r.span(0, 0.5f, 0.5f, 0.0f, {{0, 0.0f, {{3, 1.0f}}}});
            rig.run(r);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(rig.buffer(1, 3)[k], 0u);
        }
    }
}

TEST_F(Shaders, GouraudReadsTheRampAtTheLightAngleAndStaysInside) {
    std::vector<uint32_t> ramp(256);
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = k * 0x010101u;
    CTvx_ShaderGouraud1 g;
    g.Init(ramp.data());
    struct Case {
        float cosine;
        uint32_t index;
    };
    // Cosine 1 lands on position 2^24 after float rounding: entry 255. Cosine 0.5 is 60 degrees:
    // ACosInv[8191] >> 8. Cosines outside 0..1 read the ends.
    const Case cases[] = {{1.0f, 255}, {0.0f, 0}, {0.5f, uint32_t(ACosInv[8191] >> 8)}, {2.0f, 255}, {-1.0f, 0}};
    EXPECT_EQ(ACosInv[8191] >> 8, 85);
    for (const Case& c : cases) {
        for (const bool reference : {false, true}) {
            StageRig rig(&g, Tvx_BufferIdx1, reference);
            // Equal values at all three vertices make the gradients zero, so the eight pixels must
            // agree across the hidden gap between the two runs.
            const std::vector<uint32_t> v = vertex_words(4, {{c.cosine}, {c.cosine}, {c.cosine}});
            rig.manager().InitTriangle(unit_gradient(), v.data());
            Records r;
            r.span(0, 0.5f, 0.5f, 0.0f, {{0, 0.0f, {{5, 1.0f}}}, {-2, 7.0f, {{3, 1.0f}}}});
            rig.run(r);
            for (int k = 0; k < 8; ++k) EXPECT_EQ(rig.buffer(1, 8)[k], c.index * 0x010101u) << c.cosine;
        }
    }
}

TEST_F(Shaders, HighlightPairsLongerThanFourStart65536Higher) {
    std::vector<uint32_t> ramp(256);
    for (uint32_t k = 0; k < 256; ++k) ramp[k] = k * 0x010101u;
    CTvx_ShaderPhong1 p;
    p.Init(ramp.data());
    for (const bool reference : {false, true}) {
        StageRig rig(&p, Tvx_BufferIdx1, reference);
        // s = t = 0 everywhere: the square is 0; the long pair's differences start at 65536.
        const std::vector<uint32_t> v = vertex_words(7, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
        rig.manager().InitTriangle(unit_gradient(), v.data());
        Records r;
        // A pair of four pixels and one of five in the same run, one on each side of the length
        // limit.
        r.span(0, 0.5f, 0.5f, 0.0f, {{0, 0.0f, {{4, 1.0f}, {5, 1.0f}}}});
        rig.run(r);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.buffer(1, 9)[k], ACosByteMaskedLong[0] * 0x010101u);
        // The table index is the square shifted right by 14, so a start of 65536 reads entry 65536
        // >> 14 = 4 instead of entry 0.
        for (int k = 4; k < 9; ++k) EXPECT_EQ(rig.buffer(1, 9)[k], ACosByteMaskedLong[4] * 0x010101u);
        // If the two entries were equal, the checks above could not tell the short pair from the
        // long one.
        EXPECT_NE(ACosByteMaskedLong[0], ACosByteMaskedLong[4]);
        // Outside the ring (squared radius 4.5): r = 73,700 is clamped to the table, which reads 0.
        const std::vector<uint32_t> far = vertex_words(7, {{1.5f, 1.5f, 0, 0}, {1.5f, 1.5f, 0, 0}, {1.5f, 1.5f, 0, 0}});
        // A new triangle on the same rig: InitTriangle replaces the earlier gradients, and the
        // same span records are run again.
        rig.manager().InitTriangle(unit_gradient(), far.data());
        rig.run(r);
        for (int k = 0; k < 9; ++k) EXPECT_EQ(rig.buffer(1, 9)[k], 0u);
    }
}

TEST(ShaderManager, StagesAddTheirDataWordsToTheFillersEntrySize) {
    CTvx_PolyFiller filler;
    CTvx_ShaderManager* m = filler.GetShaderManager();
    uint32_t* table[8] = {};
    uint32_t* block = nullptr;
    m->SetBuffers(table, &block);
    CTvx_ShaderPhong2 phong;
    CTvx_ShaderTexture32 tex;
    CTvx_ShaderMultiplyAdd ma;
    // Three words are the position x, y, z. The highlight stage adds four and the texture stage
    // two, while the multiply-add stage has no vertex data: 3 + 4 + 2 = 9.
    EXPECT_EQ(filler.GetEntrySize(), 3);
    EXPECT_TRUE(m->AddMoniker(&phong, Tvx_BufferIdx23));
    EXPECT_TRUE(m->AddMoniker(&tex, Tvx_BufferIdx1));
    EXPECT_TRUE(m->AddMoniker(&ma, Tvx_BufferIdx0123));
    EXPECT_EQ(filler.GetEntrySize(), 9);
    EXPECT_EQ(m->GetStageCount(), 3);
    const int32_t bad[] = {8, -1};
    // Buffer numbers run from 0 to 7, the size of the pointer table. A moniker naming buffer 8 is
    // refused before the stage is added, so the count stays at 3.
    EXPECT_FALSE(m->AddMoniker(&ma, bad));
    EXPECT_EQ(m->GetStageCount(), 3);
}

TEST(ShaderChains, FiftySixKeysHaveChainsAndOthersNone) {
    int32_t with_chain = 0;
    // Keys 0 to 247 are the table's range. The list below also asks for -1 and 248, just outside
    // it, which must give an empty chain instead of a read past the table.
    for (int32_t key = 0; key < 248; ++key) with_chain += tvx::render::chain_for_key(key).count > 0;
    EXPECT_EQ(with_chain, 56);
    for (int32_t key : {0, 7, 11, 15, 19, 23, 24, 39, 43, 56, 71, 75, 87, 103, 119, 135, 138, 141, 167, 170, 202, 234, 247, 248, -1})
        EXPECT_EQ(tvx::render::chain_for_key(key).count, 0) << key;
}

TEST(ShaderChains, KeysAreBoundedBeforeTheyIndexTheTable) {
    using tvx::render::chain_key;
    // The first argument times 4 plus the second forms the low part: 3 x 4 + 1 = 13. The three
    // flags add 0x20, 0x40 and 0x80, in argument order.
    EXPECT_EQ(chain_key(3, 1, false, false, false), 13);
    EXPECT_EQ(chain_key(3, 1, true, true, false), 13 | 0x60);
    EXPECT_EQ(chain_key(2, 1, true, false, true), 137 | 0x20);
    EXPECT_EQ(chain_key(10, 0, false, false, false), -1);  // would alias transparent key 40
    // 5 x 4 + 4 = 24 is the key of the pair (6, 0) below, so the second argument is bounded on its
    // own and not just through the sum.
    EXPECT_EQ(chain_key(5, 4, false, false, false), -1);
    EXPECT_EQ(chain_key(7, 3, true, true, true), -1);      // 255
    EXPECT_EQ(chain_key(6, 0, false, false, false), 24);   // in range, no chain
}

std::vector<std::pair<ShaderId, const int32_t*>> stages(int32_t key) {
    const tvx::render::Chain c = tvx::render::chain_for_key(key);
    std::vector<std::pair<ShaderId, const int32_t*>> out;
    // The moniker is kept as a pointer, and the comparisons below compare addresses. A chain must
    // therefore use the very array named, not another with equal contents.
    for (int32_t i = 0; i < c.count; ++i) out.emplace_back(c.stages[i].shader, c.stages[i].moniker);
    return out;
}

TEST(ShaderChains, DerivedFormsFollowTheRules) {
    using P = std::pair<ShaderId, const int32_t*>;
    using V = std::vector<P>;
    EXPECT_EQ(stages(40), (V{P{ShaderId::Constant1, Tvx_BufferIdx1}, P{ShaderId::MCA3, Tvx_BufferIdx001}}));
    // Key 45 is 13 with the 0x20 flag. The multiply-add stage writes buffer 1 instead of the
    // frame, and an added last stage blends that buffer into buffer 0, the frame.
    EXPECT_EQ(stages(45), (V{P{ShaderId::Gouraud2, Tvx_BufferIdx23}, P{ShaderId::T0, Tvx_BufferIdx1},
                             P{ShaderId::MA0, Tvx_BufferIdx1123}, P{ShaderId::MCA3, Tvx_BufferIdx001}}));
    // Key 77 is 13 with the 0x40 flag: B0 takes the place of T0, and with no blend to follow the
    // multiply-add stage writes the frame directly.
    EXPECT_EQ(stages(77), (V{P{ShaderId::Gouraud2, Tvx_BufferIdx23}, P{ShaderId::B0, Tvx_BufferIdx1},
                             P{ShaderId::MA0, Tvx_BufferIdx0123}}));
    // Bump: the normal-lookup stage stays point-sampled in the bilinear form.
    EXPECT_EQ(stages(85), (V{P{ShaderId::T1, Tvx_BufferIdx1}, P{ShaderId::Dummy, Tvx_BufferIdx},
                             P{ShaderId::B2, Tvx_BufferIdx2}, P{ShaderId::Dot3, Tvx_BufferIdx212},
                             P{ShaderId::AlphaLut2, Tvx_BufferIdx122}, P{ShaderId::B0, Tvx_BufferIdx3},
                             P{ShaderId::MA0, Tvx_BufferIdx0312}}));
    EXPECT_EQ(stages(52), (V{P{ShaderId::T0, Tvx_BufferIdx1}, P{ShaderId::Dummy, Tvx_BufferIdx},
                             P{ShaderId::T1, Tvx_BufferIdx2}, P{ShaderId::Dot3, Tvx_BufferIdx112},
                             P{ShaderId::AlphaLut1, Tvx_BufferIdx11}, P{ShaderId::MCA3, Tvx_BufferIdx001}}));
    EXPECT_EQ(stages(118).back(), (P{ShaderId::MCA3, Tvx_BufferIdx001}));
    // Index 8 is the stage just before the closing blend when the chain has ten stages. It gathers
    // its result in buffer 1, which the blend then reads.
    EXPECT_EQ(stages(118)[8], (P{ShaderId::MA1, Tvx_BufferIdx1341}));
    // Key 233 is 9 with all three flags. The last stage is ABI3, not MCA3, and takes its alpha
    // from buffer 1, which the texture stage filled.
    EXPECT_EQ(stages(233), (V{P{ShaderId::Constant2, Tvx_BufferIdx23}, P{ShaderId::B0, Tvx_BufferIdx1},
                              P{ShaderId::MA0, Tvx_BufferIdx2123}, P{ShaderId::ABI3, Tvx_BufferIdx0102}}));
    // Key 168 carries the 0x20 flag too, yet has no blend stage: the constant goes straight to the
    // frame.
    EXPECT_EQ(stages(168), (V{P{ShaderId::Constant1, Tvx_BufferIdx0}}));
}

}  // namespace
