// The colour quantiser and the inverse colour map against palettes worked out from the median-cut
// and nearest-entry rules.
#include "scene/textures/InvCMap.h"
#include "scene/textures/Quantize.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Pixels = std::vector<unsigned char>;

// Pixels are stored blue, green, red.
void add_pixel(Pixels& p, unsigned char r, unsigned char g, unsigned char b, int times = 1) {
    for (int i = 0; i < times; ++i) {
        p.push_back(b);
        p.push_back(g);
        p.push_back(r);
    }
}

struct Quantized {
    std::unique_ptr<unsigned char[]> indices;
    std::unique_ptr<unsigned char[]> palette;
};

Quantized quantize(const Pixels& p, uint32_t w, uint32_t h, uint32_t colours = 256) {
    unsigned char* pal = nullptr;
    Quantized q;
    q.indices.reset(Quantize(p.data(), w, h, colours, &pal));
    q.palette.reset(pal);
    return q;
}

std::vector<uint32_t> empty_histogram() { return std::vector<uint32_t>(kQuantCells, 0); }
uint32_t& at(std::vector<uint32_t>& h, int r, int g, int b) { return h[r * 4096 + g * 64 + b]; }

}  // namespace

TEST(Quantize, OneColourGivesOneEntryAtItsLevelsTimesFour) {
    Pixels p;
    add_pixel(p, 30, 20, 10, 4);  // levels red 7, green 5, blue 2
    Quantized q = quantize(p, 2, 2);
    ASSERT_TRUE(q.indices && q.palette);
    // (4 * 7 * 4 + 4 / 2) / 4 = 28; green (80 + 2) / 4 = 20; blue (32 + 2) / 4 = 8.
    EXPECT_EQ(q.palette[0], 28);
    EXPECT_EQ(q.palette[1], 20);
    EXPECT_EQ(q.palette[2], 8);
    for (int i = 3; i < 768; ++i) ASSERT_EQ(q.palette[i], 0) << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(q.indices[i], 0);
}

TEST(Quantize, TwoColoursGetTwoEntriesAndEachPixelItsOwn) {
    // Red three times, then blue once: the first cut is on the red axis at level 0 (the blue
    // axis ties with the same error and loses), so box 0 is the blue cell and box 1 the red one.
    Pixels p;
    add_pixel(p, 255, 0, 0, 3);
    add_pixel(p, 0, 0, 255);
    Quantized q = quantize(p, 4, 1);
    ASSERT_TRUE(q.indices && q.palette);
    const unsigned char expected[6] = {0, 0, 252, 252, 0, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q.palette[i], expected[i]) << i;
    for (int i = 6; i < 768; ++i) ASSERT_EQ(q.palette[i], 0) << i;
    EXPECT_EQ(q.indices[0], 1);
    EXPECT_EQ(q.indices[1], 1);
    EXPECT_EQ(q.indices[2], 1);
    EXPECT_EQ(q.indices[3], 0);
}

TEST(Quantize, EqualCutErrorsChooseTheLowerCut) {
    // Red levels 0, 1, 2 once each. Cut 0: 0 + (5 - 9/2) = 1; cut 1: (1 - 1/2) + 0 = 1. The
    // lower cut wins: boxes {0} and {1, 2}, entries red 0 and (4 * 3 + 1) / 2 = 6.
    Pixels p;
    add_pixel(p, 0, 0, 0);
    add_pixel(p, 4, 0, 0);
    add_pixel(p, 8, 0, 0);
    Quantized q = quantize(p, 3, 1, 2);
    ASSERT_TRUE(q.indices && q.palette);
    EXPECT_EQ(q.palette[0], 0);
    EXPECT_EQ(q.palette[3], 6);
    EXPECT_EQ(q.palette[4], 0);
    EXPECT_EQ(q.palette[5], 0);
    EXPECT_EQ(q.indices[0], 0);
    EXPECT_EQ(q.indices[1], 1);  // red 4 lies in box 1's level range and nearest entry 1
    EXPECT_EQ(q.indices[2], 1);
}

TEST(Quantize, EmptyPictureAnswersAZeroPaletteWithoutDividing) {
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 5}, {7, 0}, {0, 0}}) {
        Pixels none;
        Quantized q = quantize(none, w, h);
        ASSERT_TRUE(q.indices) << w << "x" << h;
        ASSERT_TRUE(q.palette);
        for (int i = 0; i < 768; ++i) ASSERT_EQ(q.palette[i], 0);
    }
}

TEST(QuantCol, StopsAtTheRequestedNumberOfEntries) {
    auto h = empty_histogram();
    for (int i = 0; i < 10; ++i) at(h, i * 6, (i * 13) % 64, (i * 29) % 64) = uint32_t(i + 1);
    unsigned char pal[768] = {};
    int32_t used = -1;
    QuantCol(h.data(), 4, pal, &used);
    EXPECT_EQ(used, 4);
    QuantCol(h.data(), 256, pal, &used);
    EXPECT_EQ(used, 10);  // every occupied cell its own box, then nothing left to split

    auto many = empty_histogram();
    for (int i = 0; i < 300; ++i) many[size_t(i) * 811 % kQuantCells] = 1;
    QuantCol(many.data(), 256, pal, &used);
    EXPECT_EQ(used, 256);
}

TEST(QuantCol, EmptyHistogramWritesNoEntry) {
    auto h = empty_histogram();
    unsigned char pal[768] = {};
    int32_t used = -1;
    QuantCol(h.data(), 256, pal, &used);
    EXPECT_EQ(used, 0);
}

TEST(QSum, SumOfSquaresWrapsInThirtyTwoBits) {
    auto h = empty_histogram();
    at(h, 63, 63, 63) = 1u << 20;
    uint32_t n, ss, s0, s1, s2;
    QSum(h.data(), 0, 0, 0, 63, 63, 63, &n, &ss, &s0, &s1, &s2);
    EXPECT_EQ(n, 1u << 20);
    EXPECT_EQ(s0, 63u << 20);
    EXPECT_EQ(ss, 3895459840u);  // 11907 * 2^20 modulo 2^32
}

TEST(ShrinkQBox, TightensToOccupiedCellsAndLeavesEmptyBoxesAlone) {
    auto h = empty_histogram();
    at(h, 3, 10, 40) = 1;
    at(h, 9, 2, 41) = 5;
    int32_t b[6] = {-1, -1, -1, -1, -1, -1};
    ShrinkQBox(h.data(), 0, 0, 0, 63, 63, 63, &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    EXPECT_EQ(std::vector<int32_t>(b, b + 6), (std::vector<int32_t>{3, 2, 40, 9, 10, 41}));
    int32_t e[6] = {7, 7, 7, 7, 7, 7};
    ShrinkQBox(h.data(), 20, 20, 20, 30, 30, 30, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5]);
    EXPECT_EQ(std::vector<int32_t>(e, e + 6), (std::vector<int32_t>(6, 7)));
}

TEST(QHeap, KeepsTheLargestKeyOnTop) {
    QColBox boxes[6] = {};
    const uint32_t keys[6] = {5, 9, 1, 9, 7, 3};
    QColBox* heap[7] = {};
    int32_t n = 0;
    for (int i = 0; i < 6; ++i) {
        boxes[i].key = keys[i];
        InsertQHeap(heap, &n, &boxes[i]);
    }
    ASSERT_EQ(n, 6);
    std::vector<uint32_t> order;
    while (n > 0) {
        order.push_back(heap[1]->key);
        heap[1] = heap[n--];
        DownQHeap(heap, n);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{9, 9, 7, 5, 3, 1}));
    // Inserting an equal key does not pass its parent: the first 9 stays on top.
    n = 0;
    InsertQHeap(heap, &n, &boxes[1]);
    InsertQHeap(heap, &n, &boxes[3]);
    EXPECT_EQ(heap[1], &boxes[1]);
}

TEST(InvCMap, EquidistantCellTakesTheLowerIndex) {
    // Red level 1 (centre 6) lies 6 from both red 0 and red 12, in either palette order.
    for (bool swapped : {false, true}) {
        unsigned char pal[6] = {0, 0, 0, 12, 0, 0};
        if (swapped) pal[0] = 12, pal[3] = 0;
        CTvx_InvCMap inv;
        std::unique_ptr<unsigned char[]> map(inv.Generate(2, pal));
        ASSERT_TRUE(map);
        std::unique_ptr<unsigned char[]> exact(GenInvCMap(2, pal));
        const unsigned char zero_entry = swapped ? 1 : 0;
        EXPECT_EQ(map[1 * 4096], 0) << swapped;
        EXPECT_EQ(exact[1 * 4096], 0) << swapped;
        EXPECT_EQ(map[0], zero_entry);
        EXPECT_EQ(map[2 * 4096], 1 - zero_entry);  // centre 10: 4 from red 12
        EXPECT_EQ(map[63 * 4096 + 63 * 64 + 63], 1 - zero_entry);
    }
}

TEST(InvCMap, AgreesWithTheExactMapOnNearlyEveryCell) {
    unsigned char pal[768];
    uint32_t s = 12345;
    for (int i = 0; i < 768; ++i) {
        s = s * 1103515245u + 12345u;
        pal[i] = (unsigned char)(s >> 16);
    }
    for (int32_t colours : {1, 7, 256}) {
        CTvx_InvCMap inv;
        std::unique_ptr<unsigned char[]> map(inv.Generate(colours, pal));
        std::unique_ptr<unsigned char[]> exact(GenInvCMap(colours, pal));
        ASSERT_TRUE(map && exact);
        int differ = 0;
        for (int c = 0; c < kQuantCells; ++c) {
            ASSERT_LT(map[c], colours);
            differ += map[c] != exact[c];
        }
        EXPECT_LT(differ, kQuantCells / 200) << colours;
        if (colours == 1) {
            EXPECT_EQ(differ, 0);
        }
    }
}
