// Axis-aligned boxes: the empty box, corner numbering, the box of points, union and transforms;
// and the colour record's size.
#include "fileformat/math/BoundBox.h"
#include "fileformat/math/Color.h"

#include "support/fileformat/MathExpect.h"
#include "support/fileformat/MemoryReader.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>

using tvxtest::ByteWriter;
using tvxtest::Bytes;
using tvxtest::MemoryReader;
using tvxtest::vector_near;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Lists minimum then maximum for each axis in turn. The six-float constructor and the record tests
// below use the same order, so one brace list can stand for all three.
struct Limits { float minx, maxx, miny, maxy, minz, maxz; };

::testing::AssertionResult limits_near(const CTvx_BoundBox& b, const Limits& e, float tol) {
    const float got[6] = {b.minx, b.maxx, b.miny, b.maxy, b.minz, b.maxz};
    const float want[6] = {e.minx, e.maxx, e.miny, e.maxy, e.minz, e.maxz};
    static const char* names[6] = {"min x", "max x", "min y", "max y", "min z", "max z"};
    // The comparison is written as a negated <= so that a NaN limit fails; with > it would slip
    // through. A tolerance of 0 asks for equal values.
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(got[i] - want[i]) <= tol))
            return ::testing::AssertionFailure() << names[i] << " is " << got[i] << ", expected " << want[i];
    return ::testing::AssertionSuccess();
}

// Empty means inverted limits: each minimum holds the largest finite float (0x7F7FFFFF) and each
// maximum its negative (0xFF7FFFFF), so the first point added lowers the one and raises the other.
// Comparing bits allows no rounding.
bool is_empty_limits(const CTvx_BoundBox& b) {
    const float mins[3] = {b.minx, b.miny, b.minz}, maxs[3] = {b.maxx, b.maxy, b.maxz};
    for (int i = 0; i < 3; ++i)
        if (std::bit_cast<uint32_t>(mins[i]) != 0x7F7FFFFFu || std::bit_cast<uint32_t>(maxs[i]) != 0xFF7FFFFFu) return false;
    return true;
}

// Reads exactly eight vectors, so the pointer must address a full corner array such as verts or
// tverts.
bool all_zero(const CTvx_Vector* v) {
    for (int k = 0; k < 8; ++k)
        if (v[k].x != 0.0f || v[k].y != 0.0f || v[k].z != 0.0f) return false;
    return true;
}

}  // namespace

TEST(BoundBox, NewBoxIsEmptyWithZeroCornersAndTheFaceTable) {
    const CTvx_BoundBox b;
    EXPECT_TRUE(is_empty_limits(b));
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_TRUE(all_zero(b.verts));
    EXPECT_TRUE(all_zero(b.tverts));
    // Each row holds the four corners that agree in one bit of their number: rows 0 and 1 are
    // maximum and minimum x, rows 2 and 3 maximum and minimum z, rows 4 and 5 maximum and minimum
    // y. Neighbours in a row differ in one bit, as in 0, 1, 3, 2, so the row walks around the edge
    // of the face instead of crossing it.
    const int32_t faces[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {0, 4, 5, 1}, {6, 2, 3, 7}};
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.faces[f][i], faces[f][i]) << "face " << f;
}

TEST(BoundBox, OnlyXDecidesEmptiness) {
    // Equal limits still hold a point, so only a minimum above the maximum counts as empty. The
    // NaN row rules out a plain minx > maxx test, which is false for NaN; the answer has to come
    // from minx <= maxx failing.
    struct Case { Limits l; bool empty; } cases[] = {
        {{0, 1, 0, 1, 0, 1}, false},
        {{1, 1, 0, 0, 0, 0}, false},          // a point
        {{0, 1, 5, -5, 9, -9}, false},         // inverted y and z do not count
        {{2, 1, 0, 1, 0, 1}, true},
        {{0, std::nanf(""), 0, 1, 0, 1}, true},
    };
    for (const auto& c : cases) {
        const CTvx_BoundBox b(c.l.minx, c.l.maxx, c.l.miny, c.l.maxy, c.l.minz, c.l.maxz);
        EXPECT_EQ(b.IsEmpty(), c.empty) << c.l.minx << ".." << c.l.maxx;
    }
}

TEST(BoundBox, CornersFollowTheBitsOfTheirNumber) {
    // Corner 0 is (1, 5, 3), which is neither input point: x and z come from the first and y from
    // the second. Corners must therefore be built from the finished limits.
    const CTvx_Vector pts[] = {{1, 2, 3}, {-1, 5, 0}};
    const CTvx_BoundBox b(pts, 2);
    EXPECT_TRUE(limits_near(b, {-1, 1, 2, 5, 0, 3}, 0.0f));
    // Bit 2 x, bit 1 y, bit 0 z; a clear bit means the maximum.
    const CTvx_Vector corners[8] = {{1, 5, 3}, {1, 5, 0}, {1, 2, 3}, {1, 2, 0}, {-1, 5, 3}, {-1, 5, 0}, {-1, 2, 3}, {-1, 2, 0}};
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(vector_near(b.verts[k], corners[k], 0.0f)) << "corner " << k;
    EXPECT_TRUE(all_zero(b.tverts));

    const CTvx_BoundBox c(-1, 1, 2, 5, 0, 3);
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(vector_near(c.verts[k], corners[k], 0.0f)) << "corner " << k;
}

TEST(BoundBox, BoxOfPoints) {
    // The negative y matters here: a maximum that started from 0 would stay at 0 instead of
    // becoming -2.
    const CTvx_Vector one[] = {{4, -2, 7}};
    EXPECT_TRUE(limits_near(CTvx_BoundBox(one, 1), {4, 4, -2, -2, 7, 7}, 0.0f)) << "the first point sets both limits";
    const CTvx_Vector many[] = {{0, 0, 0}, {-3, 1, 2}, {2, -4, 1}, {1, 1, -6}};
    EXPECT_TRUE(limits_near(CTvx_BoundBox(many, 4), {-3, 2, -4, 1, -6, 2}, 0.0f));
    // Counting the third point as well would pull minimum y down to -4 and raise maximum x to 2.
    EXPECT_TRUE(limits_near(CTvx_BoundBox(many, 2), {-3, 0, 0, 1, 0, 2}, 0.0f)) << "only n points count";

    // No points: the empty limits, and corners filled from them.
    const CTvx_BoundBox none(many, 0);
    // Corner 0 takes the maxima and corner 7 the minima, so with empty limits their signs look
    // swapped: corner 0 is hugely negative and corner 7 hugely positive.
    EXPECT_TRUE(is_empty_limits(none));
    EXPECT_TRUE(vector_near(none.verts[0], CTvx_Vector(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f), 0.0f));
    EXPECT_TRUE(vector_near(none.verts[7], CTvx_Vector(3.4028235e38f, 3.4028235e38f, 3.4028235e38f), 0.0f));
    // A null array counts as no points whatever n says, and must not be read.
    EXPECT_TRUE(is_empty_limits(CTvx_BoundBox(nullptr, 3)));
}

TEST(BoundBox, ConcatenateTakesTheOuterLimits) {
    const CTvx_BoundBox a(-1, 1, 2, 5, 0, 3), empty;
    // The empty box is neutral because its inverted limits lose every comparison. For boxes that
    // lie apart the result also spans the gap: z 0..3 joined with -11..-10 gives -11..3.
    struct Case { const char* what; CTvx_BoundBox b; Limits expected; } cases[] = {
        {"with the empty box", empty, {-1, 1, 2, 5, 0, 3}},
        {"overlapping", CTvx_BoundBox(0, 4, -1, 3, 1, 2), {-1, 4, -1, 5, 0, 3}},
        {"inside", CTvx_BoundBox(0, 0.5f, 3, 4, 1, 2), {-1, 1, 2, 5, 0, 3}},
        {"apart", CTvx_BoundBox(10, 11, 10, 11, -11, -10), {-1, 11, 2, 11, -11, 3}},
    };
    for (const auto& c : cases) {
        const CTvx_BoundBox r = a.Concatenate(c.b);
        EXPECT_TRUE(limits_near(r, c.expected, 0.0f)) << c.what;
        EXPECT_TRUE(limits_near(c.b.Concatenate(a), c.expected, 0.0f)) << c.what << ", other order";
        // Only the limits of a union are filled in. Its corner arrays stay zero, so they can't be
        // used for drawing or testing straight after Concatenate.
        EXPECT_TRUE(all_zero(r.verts)) << c.what;
        EXPECT_TRUE(all_zero(r.tverts)) << c.what;
    }
    EXPECT_TRUE(limits_near(a, {-1, 1, 2, 5, 0, 3}, 0.0f)) << "the box itself is unchanged";
    EXPECT_TRUE(is_empty_limits(empty.Concatenate(CTvx_BoundBox())));
}

TEST(BoundBox, TransformEnclosesTheTransformedCorners) {
    // A quarter turn about z: (x, y) -> (-y, x).
    const CTvx_Matrix rz(kPi / 2, short(2));
    const CTvx_BoundBox with_corners(-1, 2, -3, 4, -5, 6);
    CTvx_BoundBox limits_only;
    limits_only.minx = -1, limits_only.maxx = 2, limits_only.miny = -3, limits_only.maxy = 4;
    limits_only.minz = -5, limits_only.maxz = 6;
    // The second box was filled in field by field, so its verts are still zero. Transform has to
    // derive corners from the limits; reading verts would shrink the result to a single point.
    for (const CTvx_BoundBox* b : {&with_corners, static_cast<const CTvx_BoundBox*>(&limits_only)}) {
        const CTvx_BoundBox r = b->Transform(rz);
        // New x is -y, so y -3..4 becomes x -4..3, while x -1..2 becomes y -1..2. The tolerance
        // absorbs the rounding of a quarter turn in floats.
        EXPECT_TRUE(limits_near(r, {-4, 3, -1, 2, -5, 6}, 1e-6f));
        EXPECT_TRUE(all_zero(r.verts));
        EXPECT_TRUE(all_zero(r.tverts));
    }

    // A general rotation with a translation; row 3 is not read. Expected limits: min and max of
    // the eight corners transformed by hand.
    CTvx_Matrix m = CTvx_Matrix(0.3f, short(2)) * CTvx_Matrix(-0.7f, short(1));
    m.settranslation(CTvx_Vector(1, 2, 3));
    m.SetRow(4, 7, 7, 7, 7);
    const CTvx_BoundBox box(0, 1, -2, 2, 1, 4);
    // These are the extremes of the corner list in the TransformVerts test below, which uses the
    // same box, rotation and translation: minimum x comes from corner 4 and maximum x from corner
    // 3.
    EXPECT_TRUE(limits_near(box.Transform(m), {-2.05281907f, 1.7062774f, -0.672190355f, 3.94631996f, 3.76484219f, 6.70358644f}, 2e-6f));
    EXPECT_TRUE(limits_near(box, {0, 1, -2, 2, 1, 4}, 0.0f));

    // Emptiness must be checked before any corner is transformed. Taking the minimum and maximum
    // of the corners of x 3..1 would put the limits back in order and yield a box that looks real.
    // The result is also reset to the standard empty limits, not copied from the input.
    EXPECT_TRUE(is_empty_limits(CTvx_BoundBox().Transform(m)));
    EXPECT_TRUE(is_empty_limits(CTvx_BoundBox(3, 1, 0, 1, 0, 1).Transform(m)));
}

TEST(BoundBox, TransformVertsWritesTheEightCornersInOrder) {
    CTvx_Matrix m = CTvx_Matrix(0.3f, short(2)) * CTvx_Matrix(-0.7f, short(1));
    m.settranslation(CTvx_Vector(1, 2, 3));
    CTvx_BoundBox box(0, 1, -2, 2, 1, 4);
    // Corners 0 and 4 differ only in x, by 1, so their transformed difference, about (0.731,
    // 0.226, 0.644), is the rotated unit x vector. That is a quick check if the table ever has to
    // be recomputed.
    box.TransformVerts(m);
    const CTvx_Vector expected[8] = {
        {-1.32213742f, 3.37518192f, 6.70358644f}, {0.524196573f, 3.94631996f, 4.40905987f},
        {-0.140056591f, -0.446164033f, 6.70358644f}, {1.7062774f, 0.124973999f, 4.40905987f},
        {-2.05281907f, 3.1491556f, 6.05936875f}, {-0.206485077f, 3.72029363f, 3.76484219f},
        {-0.870738241f, -0.672190355f, 6.05936875f}, {0.97559575f, -0.101052322f, 3.76484219f},
    };
    const CTvx_Vector* t = box.GetTransformedVerts();
    for (int k = 0; k < 8; ++k) EXPECT_TRUE(vector_near(t[k], expected[k], 2e-6f)) << "corner " << k;

    // An empty box leaves the previous transformed corners in place.
    CTvx_BoundBox empty;
    // The marker shows that nothing is written for an empty box. Callers that reuse a box can
    // therefore find corners from an earlier transform here and should ask IsEmpty first.
    empty.tverts[3] = CTvx_Vector(9, 9, 9);
    empty.TransformVerts(m);
    EXPECT_TRUE(vector_near(empty.tverts[3], CTvx_Vector(9, 9, 9), 0.0f));
    EXPECT_TRUE(vector_near(empty.tverts[0], CTvx_Vector(0, 0, 0), 0.0f));
}

TEST(BoundBox, ResetEmptiesALoadedBox) {
    CTvx_BoundBox b(-1, 1, 2, 5, 0, 3);
    b.TransformVerts(CTvx_Matrix());
    // This entry is 0 in the face table of a new box, so the 77 must be gone after Reset.
    b.faces[2][1] = 77;
    b.Reset();
    EXPECT_TRUE(is_empty_limits(b));
    EXPECT_TRUE(all_zero(b.verts));
    EXPECT_TRUE(all_zero(b.tverts));
    EXPECT_EQ(b.faces[2][1], 0);
}

TEST(Color, RecordIsTwelveBytes) {
    EXPECT_EQ(CTvx_Color::GetSize(), 12);
    const CTvx_Color c;
    EXPECT_EQ(c.r + c.g + c.b, 0.0f);
}

namespace {

// The floats are wrapped by block into the sized record that the hunk reader opens. Passing fewer
// floats than a type needs makes a short record.
Bytes record_of(std::initializer_list<float> floats) {
    ByteWriter body;
    for (float f : floats) body.f32(f);
    return ByteWriter().block(body.bytes()).take();
}

Bytes written(CTvx_FileBuffer& buffer) {
    Bytes out(size_t(buffer.GetContentSize()));
    // An empty buffer skips the read, since the data pointer of an empty vector may be null.
    if (!out.empty()) buffer.Read(out.data(), int32_t(out.size()));
    return out;
}

}  // namespace

TEST(BoundBoxRecord, LoadReadsEachAxisLimitsTogetherAndComputesTheCorners) {
    // Six distinct values expose a wrong order: a loader expecting all three minima first would
    // take 1 as minimum y and 5 as maximum x.
    MemoryReader m(record_of({-1, 1, 2, 5, 0, 3}));
    CTvx_HunkFile record(&m.hunk);
    CTvx_BoundBox b;
    b.tverts[2] = CTvx_Vector(9, 9, 9);
    b.faces[0][0] = 42;
    EXPECT_TRUE(b.Load(&record));
    EXPECT_TRUE(limits_near(b, {-1, 1, 2, 5, 0, 3}, 0.0f));
    EXPECT_TRUE(vector_near(b.verts[0], CTvx_Vector(1, 5, 3), 0.0f));
    EXPECT_TRUE(vector_near(b.verts[7], CTvx_Vector(-1, 2, 0), 0.0f));
    // The face table and the transformed corners are not touched.
    EXPECT_TRUE(vector_near(b.tverts[2], CTvx_Vector(9, 9, 9), 0.0f));
    EXPECT_EQ(b.faces[0][0], 42);
}

TEST(BoundBoxRecord, AShortRecordLeavesZerosAndFails) {
    MemoryReader m(record_of({-1, 1, 2, 5}));
    CTvx_HunkFile record(&m.hunk);
    CTvx_BoundBox b;
    EXPECT_FALSE(b.Load(&record));
    // The missing z limits become 0, replacing the empty limits the new box held. Since x did
    // load, the box doesn't count as empty, so only the return value tells a caller that the
    // record was short.
    EXPECT_TRUE(limits_near(b, {-1, 1, 2, 5, 0, 0}, 0.0f));
    EXPECT_TRUE(vector_near(b.verts[0], CTvx_Vector(1, 5, 0), 0.0f));
    EXPECT_FALSE(b.Load(nullptr));
    EXPECT_FALSE(b.Save(nullptr));
}

TEST(BoundBoxRecord, SaveWritesTheLimitsInRecordOrder) {
    CTvx_FileBuffer buffer;
    {
        // The writer lives in its own scope so that it is destroyed before the buffer is read
        // back.
        CTvx_HunkFile out(&buffer, true);
        CTvx_BoundBox b(-1, 1, 2, 5, 0, 3);
        EXPECT_TRUE(b.Save(&out));
    }
    ByteWriter expected;
    for (float f : {-1.0f, 1.0f, 2.0f, 5.0f, 0.0f, 3.0f}) expected.f32(f);
    // Save emits just the six floats, 24 bytes with no size in front. Load in the tests above
    // reads from a sized record, so the framing is left to the caller.
    EXPECT_EQ(written(buffer), expected.bytes());
}

TEST(ColorRecord, LoadAndSaveThreeFloats) {
    {
        MemoryReader m(record_of({0.25f, 0.5f, 1.0f}));
        CTvx_HunkFile record(&m.hunk);
        CTvx_Color c;
        EXPECT_TRUE(c.Load(&record));
        EXPECT_EQ(c.r, 0.25f);
        EXPECT_EQ(c.g, 0.5f);
        EXPECT_EQ(c.b, 1.0f);
    }
    {
        MemoryReader m(record_of({0.25f, 0.5f}));
        CTvx_HunkFile record(&m.hunk);
        // Starting from 9 shows that the missing blue is actively set to 0 and not merely left
        // alone.
        CTvx_Color c(9, 9, 9);
        EXPECT_FALSE(c.Load(&record));
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_FALSE(c.Load(nullptr));
        EXPECT_FALSE(c.Save(nullptr));
    }
    CTvx_FileBuffer buffer;
    {
        CTvx_HunkFile out(&buffer, true);
        CTvx_Color c(0.25f, 0.5f, 1.0f);
        EXPECT_TRUE(c.Save(&out));
    }
    ByteWriter expected;
    expected.f32(0.25f).f32(0.5f).f32(1.0f);
    EXPECT_EQ(written(buffer), expected.bytes());
}
