// The quantisation sphere of the normal stream: rings of points from pole to pole, a normal
// being coded as the index of a point in a frame round its predicted direction.
#pragma once

#include "geomdecode/DecodeContext.h"

#include <cstdint>

// Keeps the ring table only (point count and first index of every ring) and computes a point
// from its ring and place when asked, with the same formula and precision as a full table; small
// spheres also keep their full point table.
struct NormalRec {
    uint32_t bits = 0;
    int32_t rings = 0;
    tvx::geomdecode::GeomVector<int64_t> first;  // rings + 1 entries: the first index of each ring, then the total
    tvx::geomdecode::GeomVector<float> points;   // the full table of a small sphere, 3 floats a point
    int64_t total() const { return first.empty() ? 0 : first.back(); }
};

// Builds the sphere of `bits` (1 to 16) bits.
void createQuantizationSphere(NormalRec& sphere, uint32_t bits);
void freeQuantizationSphere(NormalRec& sphere);
// Point `index` (below total()) of the sphere.
void sphere_point(const NormalRec& sphere, int64_t index, float out[3]);
// The frame round a predicted normal: t, b and p (p normalised) as floats.
void createGlobalMat(const float p[3], float frame[3][3]);
// The normal of sphere point q in the frame.
void retrieveNormal(const float q[3], const float frame[3][3], float out[3]);
// The unit face normal of (a, b, c) from its edges a->b and a->c, in single precision.
void calcNormal(const float a[3], const float b[3], const float c[3], float out[3]);
