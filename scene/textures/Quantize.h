// Colour quantiser: variance-minimising median cut over a 64x64x64 histogram, reducing B, G, R
// pixels to at most 256 palette colours and an index plane.
#pragma once

#include <cstdint>

// Number of cells of the colour cube (64 levels per axis); histogram, distance array and inverse
// map all have this many entries, indexed red * 4096 + green * 64 + blue.
constexpr int32_t kQuantCells = 64 * 64 * 64;

// A box of histogram cells, with its pixel statistics. Levels are 0..63 on the axes red (0),
// green (1) and blue (2); bounds are inclusive.
struct QColBox {
    uint32_t key;      // the box's error, the heap's ordering key
    uint32_t count;    // pixels in the box
    uint32_t sum0;     // count-weighted sums of the levels per axis
    uint32_t sum1;
    uint32_t sum2;
    uint32_t sumsq;    // sum of count * (l0^2 + l1^2 + l2^2); wraps like the stored files expect
    int32_t lower0, lower1, lower2;
    int32_t upper0, upper1, upper2;
};

// Reduces width x height pixels (bytes blue, green, red) to at most `colours` (1..256) colours.
// Answers a new[] index plane of width x height bytes and stores a new[] 768-byte palette
// (entries R, G, B; unused entries 0) in *palette; the caller owns both. Answers null, with
// *palette null, when memory is short.
unsigned char* Quantize(const unsigned char* pixels, uint32_t width, uint32_t height, uint32_t colours,
                        unsigned char** palette);

// Median cut over a filled histogram; writes up to `colours` palette entries and their number.
void QuantCol(const uint32_t* histogram, int32_t colours, unsigned char* palette, int32_t* used);

// Splits `box` (the heap's top) in two; the new part takes the next free element of `boxes`.
void SplitQBox(const uint32_t* histogram, QColBox** heap, int32_t* heapcount, QColBox* boxes, int32_t* boxcount,
               QColBox* box);

// Tightens a box to the smallest box holding all its non-zero cells; outputs are left as they
// were when the box holds none.
void ShrinkQBox(const uint32_t* histogram, int32_t lo0, int32_t lo1, int32_t lo2, int32_t hi0, int32_t hi1,
                int32_t hi2, int32_t* olo0, int32_t* olo1, int32_t* olo2, int32_t* ohi0, int32_t* ohi1,
                int32_t* ohi2);

// The statistics of a box.
void QSum(const uint32_t* histogram, int32_t lo0, int32_t lo1, int32_t lo2, int32_t hi0, int32_t hi1, int32_t hi2,
          uint32_t* count, uint32_t* sumsq, uint32_t* sum0, uint32_t* sum1, uint32_t* sum2);

// Max-heap of boxes by key, used from index 1.
void DownQHeap(QColBox** heap, int32_t count);
void InsertQHeap(QColBox** heap, int32_t* count, QColBox* box);
