// Colour quantiser: histogram, median cut with a variance key over a heap of boxes, and the
// index plane through the inverse colour map.
#include "scene/textures/Quantize.h"

#include "scene/textures/InvCMap.h"
#include "scene/Limits.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

// Reduces 24-bit pixels to a small palette and one index byte per pixel. Quantize counts the
// pixels in a cube of 64 levels per axis, QuantCol cuts that cube into boxes, and each box's mean
// becomes a palette entry; an inverse map then turns every pixel's cell into an index. The box
// with the largest error sits at heap[1] and is split next, with QSum measuring its parts and
// ShrinkQBox tightening them. The heap holds pointers into the box array, so that array must not
// move while splitting runs. Boxes of a single cell leave the heap but stay in the array and still
// get their entry.
inline int32_t cell(int32_t l0, int32_t l1, int32_t l2) { return l0 * 4096 + l1 * 64 + l2; }

// The error of a box part: its sum of squares less the squared sums over the count, computed
// in extended precision and subtracted in 32 bits as the palettes of stored worlds were made.
uint32_t part_error(uint32_t n, uint32_t sumsq, uint32_t s0, uint32_t s1, uint32_t s2) {
    if (n == 0) return 0;
    long double a = s0, b = s1, c = s2;
    // Two pixels at levels 1 and 3 on one axis have n = 2, sum 4 and sum of squares 10: 10 - 16 /
    // 2 = 2, the total squared distance from their mean 2.
    long double q = (a * a + b * b + c * c) / (long double)n;
    // Each sum is below 2^32 and at most 63 * n, so the quotient stays below 2^64: the
    // conversion is defined, and its low 32 bits are the 32-bit result.
    return sumsq - uint32_t(uint64_t(q));
}

// A box of one cell offers no cut position, so only boxes that pass this test may enter the heap.
bool splittable(const QColBox& b) {
    return b.lower0 != b.upper0 || b.lower1 != b.upper1 || b.lower2 != b.upper2;
}

void box_bounds(const QColBox& b, int32_t lo[3], int32_t hi[3]) {
    lo[0] = b.lower0, lo[1] = b.lower1, lo[2] = b.lower2;
    hi[0] = b.upper0, hi[1] = b.upper1, hi[2] = b.upper2;
}

void set_bounds(QColBox& b, const int32_t lo[3], const int32_t hi[3]) {
    b.lower0 = lo[0], b.lower1 = lo[1], b.lower2 = lo[2];
    b.upper0 = hi[0], b.upper1 = hi[1], b.upper2 = hi[2];
}

// Input and output are the same fields; this works because the bounds go in by value and are
// written back only after the scan.
void shrink(const uint32_t* histogram, QColBox& b) {
    ShrinkQBox(histogram, b.lower0, b.lower1, b.lower2, b.upper0, b.upper1, b.upper2, &b.lower0, &b.lower1,
               &b.lower2, &b.upper0, &b.upper1, &b.upper2);
}

void sum(const uint32_t* histogram, QColBox& b) {
    QSum(histogram, b.lower0, b.lower1, b.lower2, b.upper0, b.upper1, b.upper2, &b.count, &b.sumsq, &b.sum0,
         &b.sum1, &b.sum2);
}

}  // namespace

void QSum(const uint32_t* histogram, int32_t lo0, int32_t lo1, int32_t lo2, int32_t hi0, int32_t hi1, int32_t hi2,
          uint32_t* count, uint32_t* sumsq, uint32_t* sum0, uint32_t* sum1, uint32_t* sum2) {
    uint32_t n = 0, ss = 0, s0 = 0, s1 = 0, s2 = 0;
    for (int32_t r = lo0; r <= hi0; ++r) {
        for (int32_t g = lo1; g <= hi1; ++g) {
            // Blue is the fastest-running axis, so one red and green pair gives a contiguous run
            // of cells.
            const uint32_t* line = histogram + cell(r, g, 0);
            for (int32_t b = lo2; b <= hi2; ++b) {
                uint32_t h = line[b];
                if (h == 0) continue;
                n += h;
                s0 += h * uint32_t(r);
                s1 += h * uint32_t(g);
                s2 += h * uint32_t(b);
                // One pixel adds up to 3 * 63 * 63 = 11907, so this sum can wrap in a large
                // picture. The wrap cancels in part_error, which subtracts modulo 2^32 as well.
                ss += h * uint32_t(r * r + g * g + b * b);
            }
        }
    }
    *count = n;
    *sumsq = ss;
    *sum0 = s0;
    *sum1 = s1;
    *sum2 = s2;
}

void ShrinkQBox(const uint32_t* histogram, int32_t lo0, int32_t lo1, int32_t lo2, int32_t hi0, int32_t hi1,
                int32_t hi2, int32_t* olo0, int32_t* olo1, int32_t* olo2, int32_t* ohi0, int32_t* ohi1,
                int32_t* ohi2) {
    // The start values lie just outside the levels 0..63, so the first occupied cell replaces them
    // all, and a maximum still at -1 means that none was found.
    int32_t mn[3] = {64, 64, 64}, mx[3] = {-1, -1, -1};
    for (int32_t r = lo0; r <= hi0; ++r) {
        for (int32_t g = lo1; g <= hi1; ++g) {
            const uint32_t* line = histogram + cell(r, g, 0);
            for (int32_t b = lo2; b <= hi2; ++b) {
                if (line[b] == 0) continue;
                if (r < mn[0]) mn[0] = r;
                if (r > mx[0]) mx[0] = r;
                if (g < mn[1]) mn[1] = g;
                if (g > mx[1]) mx[1] = g;
                if (b < mn[2]) mn[2] = b;
                if (b > mx[2]) mx[2] = b;
            }
        }
    }
    if (mx[0] < 0) return;  // no occupied cell: the outputs stay as they were
    *olo0 = mn[0], *olo1 = mn[1], *olo2 = mn[2];
    *ohi0 = mx[0], *ohi1 = mx[1], *ohi2 = mx[2];
}

// Restores the heap after the element at index 1 was replaced or its key changed; the rest must
// already be in heap order. Larger children move up into the gap, and the held element is written
// once at the end.
void DownQHeap(QColBox** heap, int32_t count) {
    if (count < 1) return;
    QColBox* e = heap[1];
    int32_t i = 1;
    while (2 * i <= count) {
        int32_t child = 2 * i;
        // The first test keeps the read of child + 1 inside the heap when the last parent has a
        // single child.
        if (child < count && heap[child]->key < heap[child + 1]->key) ++child;
        if (e->key >= heap[child]->key) break;
        heap[i] = heap[child];
        i = child;
    }
    heap[i] = e;
}

// The caller provides room for one more pointer. A box rises only past smaller keys, so it stays
// below a parent with an equal key; such ties decide which box is split first, and so affect the
// palette.
void InsertQHeap(QColBox** heap, int32_t* count, QColBox* box) {
    int32_t i = ++*count;
    while (i > 1 && heap[i / 2]->key < box->key) {
        heap[i] = heap[i / 2];
        i /= 2;
    }
    heap[i] = box;
}

// Needs a splittable `box` at heap[1] and a free element in `boxes`. `box` keeps the lower part of
// the cut, the new element gets the upper one.
void SplitQBox(const uint32_t* histogram, QColBox** heap, int32_t* heapcount, QColBox* boxes, int32_t* boxcount,
               QColBox* box) {
    QColBox* nb = &boxes[(*boxcount)++];

    int32_t lo[3], hi[3];
    box_bounds(*box, lo, hi);
    const uint32_t total[4] = {box->count, box->sum0, box->sum1, box->sum2};

    // Per axis the first cut with the smallest error. An axis without a cut position never
    // wins; a cut whose error happens to be 2^32 - 1 still counts as a cut.
    bool found[3] = {false, false, false};
    uint32_t best[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t best_cut[3] = {0, 0, 0};
    for (int axis = 0; axis < 3; ++axis) {
        uint32_t n = 0, ss = 0, s[3] = {0, 0, 0};
        // The cut level belongs to the lower part, so the loop stops before the upper bound:
        // levels 2..5 can be cut after 2, 3 or 4.
        for (int32_t c = lo[axis]; c < hi[axis]; ++c) {
            int32_t plo[3] = {lo[0], lo[1], lo[2]}, phi[3] = {hi[0], hi[1], hi[2]};
            // Only the slab at level c is summed; added to the running totals it gives the lower
            // part, and the box totals less those give the upper part without another scan.
            plo[axis] = phi[axis] = c;
            uint32_t pn, pss, p0, p1, p2;
            QSum(histogram, plo[0], plo[1], plo[2], phi[0], phi[1], phi[2], &pn, &pss, &p0, &p1, &p2);
            n += pn, ss += pss, s[0] += p0, s[1] += p1, s[2] += p2;
            uint32_t e = part_error(n, ss, s[0], s[1], s[2]) +
                         part_error(total[0] - n, box->sumsq - ss, total[1] - s[0], total[2] - s[1], total[3] - s[2]);
            if (!found[axis] || e < best[axis]) {
                found[axis] = true;
                best[axis] = e;
                best_cut[axis] = c;
            }
        }
    }
    int axis = -1;
    // The strict comparison lets the earlier axis win a tie: red, then green, then blue.
    for (int a = 0; a < 3; ++a)
        if (found[a] && (axis < 0 || best[a] < best[axis])) axis = a;
    if (axis < 0) axis = 0;  // not reached: only splittable boxes are split

    const QColBox old = *box;
    int32_t blo[3] = {lo[0], lo[1], lo[2]}, bhi[3] = {hi[0], hi[1], hi[2]};
    int32_t nlo[3] = {lo[0], lo[1], lo[2]}, nhi[3] = {hi[0], hi[1], hi[2]};
    // A tight box has pixels at both its end levels, so neither part of the cut is empty and both
    // counts can later serve as divisors.
    bhi[axis] = best_cut[axis];
    nlo[axis] = best_cut[axis] + 1;
    set_bounds(*box, blo, bhi);
    set_bounds(*nb, nlo, nhi);
    shrink(histogram, *box);
    shrink(histogram, *nb);
    sum(histogram, *box);
    // The upper part is the old box less the lower one, so `old` had to be copied before sum()
    // overwrote the statistics. Unsigned subtraction stays right even where sumsq has wrapped.
    nb->count = old.count - box->count;
    nb->sumsq = old.sumsq - box->sumsq;
    nb->sum0 = old.sum0 - box->sum0;
    nb->sum1 = old.sum1 - box->sum1;
    nb->sum2 = old.sum2 - box->sum2;
    box->key = part_error(box->count, box->sumsq, box->sum0, box->sum1, box->sum2);
    nb->key = part_error(nb->count, nb->sumsq, nb->sum0, nb->sum1, nb->sum2);

    bool keep_b = splittable(*box), keep_n = splittable(*nb);
    if (keep_b && keep_n) {
        // `box` is still at the top with a new key, so it must sink first: InsertQHeap relies on a
        // heap already in order.
        DownQHeap(heap, *heapcount);
        InsertQHeap(heap, heapcount, nb);
    } else if (keep_b) {
        DownQHeap(heap, *heapcount);
    } else if (keep_n) {
        heap[1] = nb;
        DownQHeap(heap, *heapcount);
    } else {
        // Neither part can be cut again, so the last element takes the top place. With one element
        // left the count drops to 0 and DownQHeap returns at once.
        heap[1] = heap[*heapcount];
        --*heapcount;
        DownQHeap(heap, *heapcount);
    }
}

void QuantCol(const uint32_t* histogram, int32_t colours, unsigned char* palette, int32_t* used) {
    if (colours < 1) colours = 1;
    if (colours > int32_t(tvx::scene::kPaletteColours)) colours = int32_t(tvx::scene::kPaletteColours);
    std::unique_ptr<QColBox[]> boxes(new (std::nothrow) QColBox[colours]());
    // One element more than there are colours, because the heap starts at index 1.
    std::unique_ptr<QColBox*[]> heap(new (std::nothrow) QColBox*[colours + 1]());
    if (!boxes || !heap) {
        *used = 0;
        return;
    }

    QColBox& first = boxes[0];
    first.lower0 = first.lower1 = first.lower2 = 0;
    first.upper0 = first.upper1 = first.upper2 = 63;
    // The first box must be tight before any split, or a cut could leave a part without pixels.
    shrink(histogram, first);
    sum(histogram, first);
    first.key = part_error(first.count, first.sumsq, first.sum0, first.sum1, first.sum2);
    int32_t boxcount = 1;
    int32_t heapcount = 0;
    if (splittable(first)) heap[++heapcount] = &first;

    // Stops early when no box can be cut further, so a picture with few occupied cells gets fewer
    // entries than asked for.
    while (boxcount < colours && heapcount > 0)
        SplitQBox(histogram, heap.get(), &heapcount, boxes.get(), &boxcount, heap[1]);

    // An empty histogram leaves box 0 without pixels: it has no mean, so no entry.
    if (first.count == 0) {
        *used = 0;
        return;
    }
    for (int32_t k = 0; k < boxcount; ++k) {
        const QColBox& b = boxes[k];
        // Mean level times 4, rounded to nearest, brings 6-bit levels back to byte scale: a sum of
        // 5 over 2 pixels gives (20 + 1) / 2 = 10.
        palette[3 * k + 0] = (unsigned char)((4 * b.sum0 + b.count / 2) / b.count);
        palette[3 * k + 1] = (unsigned char)((4 * b.sum1 + b.count / 2) / b.count);
        palette[3 * k + 2] = (unsigned char)((4 * b.sum2 + b.count / 2) / b.count);
    }
    *used = boxcount;
}

unsigned char* Quantize(const unsigned char* pixels, uint32_t width, uint32_t height, uint32_t colours,
                        unsigned char** palette) {
    *palette = nullptr;
    // Widened before multiplying, so that the product of two 32-bit sides cannot wrap.
    const uint64_t n = uint64_t(width) * height;
    std::unique_ptr<unsigned char[]> pal(new (std::nothrow) unsigned char[768]());
    if (!pal) return nullptr;
    // An empty picture has no colours: an all-zero palette and an empty index plane.
    if (n == 0) {
        // One byte is allocated so that an empty picture still answers a non-null pointer, as null
        // means failure.
        unsigned char* none = new (std::nothrow) unsigned char[1]();
        if (!none) return nullptr;
        *palette = pal.release();
        return none;
    }

    std::unique_ptr<uint32_t[]> histogram(new (std::nothrow) uint32_t[kQuantCells]());
    if (!histogram) return nullptr;
    for (uint64_t i = 0; i < n; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // The pixel bytes are blue, green, red, while the cell takes red first. Dropping the two
        // low bits turns 200 into level 50.
        ++histogram[cell(p[2] >> 2, p[1] >> 2, p[0] >> 2)];
    }

    int32_t used = 0;
    // Limited before the cast, since a huge unsigned value could turn negative and QuantCol would
    // then raise it to 1.
    QuantCol(histogram.get(), int32_t(colours > 256 ? 256 : colours), pal.get(), &used);
    if (used == 0) return nullptr;  // the median cut could not get its memory
    std::memset(pal.get() + 3 * used, 0, size_t(768 - 3 * used));
    // The counts are no longer needed, so their 1 MiB is freed before the inverse map is made.
    histogram.reset();

    CTvx_InvCMap inverse;
    std::unique_ptr<unsigned char[]> map(inverse.Generate(used, pal.get()));
    if (!map) return nullptr;

    std::unique_ptr<unsigned char[]> indices(new (std::nothrow) unsigned char[n]);
    if (!indices) return nullptr;
    for (uint64_t i = 0; i < n; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // Must form the cell exactly as the counting loop does; pixels that share a cell share an
        // index.
        indices[i] = map[cell(p[2] >> 2, p[1] >> 2, p[0] >> 2)];
    }
    *palette = pal.release();
    // Both arrays are released only after the last step that can fail, so an earlier return frees
    // them and leaves *palette null.
    return indices.release();
}
