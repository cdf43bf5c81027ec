// Bump frames and bump lookup coordinates, and the processor steps built on them.
#include "render/mesh/Bump.h"

#include <algorithm>
#include <cmath>

#include "fileformat/io/Bytes.h"
#include "render/mesh/MeshProcessor.h"
#include "render/mesh/PolygonBucket.h"
#include "render/mesh/Vec3.h"
#include "scene/mesh/Mesh.h"

namespace tvx::render {

namespace {

// Keeps the tangent and bitangent finite when a triangle's texture coordinates are degenerate.
constexpr float kDetGuard = 1e-19f;
// Two coordinates of one vertex that differ by more than this (after whole numbers are removed)
// make the vertex a texture seam.
constexpr float kSeamDistance = 1e-5f;
// Guards the radius of the light's projection onto the surface plane.
constexpr float kRadiusGuard = 1e-9f;

constexpr int32_t kNoCoordinate = -1;
constexpr int32_t kSeam = -2;

// Each row of a 3 x 3 frame scaled to unit length.
void normalise_rows(float* f) {
    for (int r = 0; r < 3; ++r) {
        const CTvx_Vector row = normalised(CTvx_Vector(f[3 * r], f[3 * r + 1], f[3 * r + 2]));
        f[3 * r] = row.x;
        f[3 * r + 1] = row.y;
        f[3 * r + 2] = row.z;
    }
}

// The fractional part as the truncation toward zero leaves it.
float fraction(float d) { return d - float(tvx::ftoi(d)); }

}  // namespace

void build_bump_frames(const CTvx_PolygonBucket& bucket, float* frames, float* accumulators, int32_t* first_uv) {
    const int32_t vertex_count = bucket.vertex_count;
    std::fill_n(accumulators, int64_t(vertex_count) * kBumpCornerFloats, 0.0f);
    std::fill_n(first_uv, vertex_count, kNoCoordinate);
    const float* positions = bucket.vertices.get();
    const float* uvs = bucket.texture_coordinates.get();
    auto position = [&](int32_t i) {
        const float* p = positions + int64_t(i) * CTvx_PolygonBucket::kVertexFloats;
        return CTvx_Vector(p[0], p[1], p[2]);
    };

    for (int32_t t = 0; t < bucket.triangle_count; ++t) {
        const CTvx_PolygonBucket::Triangle& tri = bucket.triangles[t];
        const CTvx_Vector p0 = position(tri.corners[0].vertex);
        const CTvx_Vector e1 = position(tri.corners[1].vertex) - p0;
        const CTvx_Vector e2 = position(tri.corners[2].vertex) - p0;
        const float* t0 = uvs + 2 * tri.corners[0].uv;
        const float* t1 = uvs + 2 * tri.corners[1].uv;
        const float* t2 = uvs + 2 * tri.corners[2].uv;
        const float d1u = t1[0] - t0[0], d1v = t1[1] - t0[1];
        const float d2u = t2[0] - t0[0], d2v = t2[1] - t0[1];
        const float det = d1u * d2v - d1v * d2u;
        const float guarded = det + kDetGuard;

        const CTvx_Vector ts = e1 * d2v - e2 * d1v;
        const CTvx_Vector bs = e2 * d1u - e1 * d2u;
        const CTvx_Vector tangent = normalised(CTvx_Vector(ts.x / guarded, ts.y / guarded, ts.z / guarded));
        const CTvx_Vector bitangent = normalised(CTvx_Vector(bs.x / guarded, bs.y / guarded, bs.z / guarded));
        CTvx_Vector normal = normalised(cross(tangent, bitangent));
        // e1 x e2 points away from the side the triangle is seen from, so N points inward.
        if (dot(normal, normalised(cross(e1, e2))) < 0.0f) normal = CTvx_Vector(-normal.x, -normal.y, -normal.z);

        float frame[kBumpCornerFloats] = {tangent.x, bitangent.x, normal.x, tangent.y, bitangent.y,
                                          normal.y,  tangent.z,   bitangent.z, normal.z};
        normalise_rows(frame);
        float* corners = frames + int64_t(t) * CTvx_PolygonBucket::kBumpFrameFloats;
        for (int k = 0; k < 3; ++k) std::copy_n(frame, kBumpCornerFloats, corners + k * kBumpCornerFloats);

        for (int k = 0; k < 3; ++k) {
            const int32_t v = tri.corners[k].vertex;
            const int32_t c = tri.corners[k].uv;
            int32_t& first = first_uv[v];
            if (first == kNoCoordinate) {
                first = c;
            } else if (first != kSeam && first != c) {
                // Coordinates that differ by whole numbers repeat the same texel and are no seam.
                const float du = fraction(uvs[2 * c] - uvs[2 * first]);
                const float dv = fraction(uvs[2 * c + 1] - uvs[2 * first + 1]);
                if (std::sqrt(du * du + dv * dv) > kSeamDistance) first = kSeam;
            }
            float* acc = accumulators + int64_t(v) * kBumpCornerFloats;
            for (int i = 0; i < kBumpCornerFloats; ++i) acc[i] += frame[i];
        }
    }

    for (int32_t v = 0; v < vertex_count; ++v) normalise_rows(accumulators + int64_t(v) * kBumpCornerFloats);
    for (int32_t t = 0; t < bucket.triangle_count; ++t) {
        const CTvx_PolygonBucket::Triangle& tri = bucket.triangles[t];
        for (int k = 0; k < 3; ++k) {
            float* corner = frames + int64_t(t) * CTvx_PolygonBucket::kBumpFrameFloats + k * kBumpCornerFloats;
            const int32_t v = tri.corners[k].vertex;
            if (first_uv[v] != kSeam)
                std::copy_n(accumulators + int64_t(v) * kBumpCornerFloats, kBumpCornerFloats, corner);
            normalise_rows(corner);
        }
    }
}

void bump_lookup(const float* f, const CTvx_Vector& l, float& u, float& v) {
    // The light along T, B and N: the frame's columns dotted with l.
    const CTvx_Vector local = normalised(CTvx_Vector(f[0] * l.x + f[3] * l.y + f[6] * l.z,
                                                     f[1] * l.x + f[4] * l.y + f[7] * l.z,
                                                     f[2] * l.x + f[5] * l.y + f[8] * l.z));
    float x, y;
    if (local.z > 0.0f) {
        // Lit from behind (N points inward): into the ring beyond the unit disk, where the map
        // holds the zero vector.
        const float r = std::sqrt(local.x * local.x + local.y * local.y + kRadiusGuard);
        const float k = (2.0f - r) / r;
        x = -local.x * k;
        y = -local.y * k;
    } else {
        x = -local.x;
        y = -local.y;
    }
    u = 0.5f + 0.25f * x;
    v = 0.5f + 0.25f * y;
}

}  // namespace tvx::render

void CTvx_MeshProcessor::PreCalcBump(CTvx_PolygonBucket* bucket) {
    if (mesh_ == nullptr || bucket->bump_touch_count == mesh_->GetTouchCount()) return;
    bucket->bump_touch_count = mesh_->GetTouchCount();
    // Charged once per bucket; without room the bucket is drawn with every corner looking
    // straight at the light.
    if (bucket->bump_bytes == 0) {
        const uint64_t bytes = BumpBytes(bucket->triangle_count, bucket->vertex_count);
        if (!charge(bytes)) {
            bucket->triangle_numbers.reset();
            bucket->bump_frames.reset();
            return;
        }
        bucket->bump_bytes = bytes;
    }
    bucket->triangle_numbers = std::make_unique<int32_t[]>(size_t(bucket->triangle_count));
    bucket->bump_frames =
        std::make_unique<float[]>(size_t(bucket->triangle_count) * CTvx_PolygonBucket::kBumpFrameFloats);
    if (bucket->texture_coordinates == nullptr) return;
    float* accumulators =
        bump_accumulator_store_.reserve(int64_t(bucket->vertex_count) * tvx::render::kBumpCornerFloats);
    int32_t* first_uv = bump_first_uv_store_.reserve(bucket->vertex_count);
    tvx::render::build_bump_frames(*bucket, bucket->bump_frames.get(), accumulators, first_uv);
}

const float* CTvx_CCScalarMeshProcessor::DoBump(CTvx_PolygonBucket* bucket) {
    // Sized for every triangle, so that the store grows once rather than with each new maximum of
    // visible triangles.
    float* out = bump_coordinate_store_.reserve(int64_t(bucket->triangle_count) * 6);
    const int32_t* numbers = bucket->triangle_numbers.get();
    const float* frames = bucket->bump_frames.get();
    if (numbers == nullptr || frames == nullptr) {
        // No frames: every corner looks straight at the light.
        std::fill_n(out, int64_t(visible_count_) * 6, 0.5f);
        return out;
    }
    const CTvx_Vector l = normalised(light_);
    for (int32_t k = 0; k < visible_count_; ++k) {
        const float* corners = frames + int64_t(numbers[k]) * CTvx_PolygonBucket::kBumpFrameFloats;
        for (int j = 0; j < 3; ++j)
            tvx::render::bump_lookup(corners + j * tvx::render::kBumpCornerFloats, l, out[6 * k + 2 * j],
                                     out[6 * k + 2 * j + 1]);
    }
    return out;
}
