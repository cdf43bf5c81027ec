// Draws one mesh per frame: groups its triangles into buckets of one material, culls back faces in
// object space, transforms and shades the vertices that remain, and emits TL primitives or TL
// polygons (clipped when the mesh is not wholly inside the view).
#pragma once

#include <cstdint>

#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "render/GrowBuffer.h"
#include "render/mesh/PolygonBucket.h"
#include "render/tlpolygon/TLLayout.h"
#include "scene/RenderServices.h"
#include "scene/WorldBudget.h"

class CTvx_Mesh;
class CTvx_RenderDevice;
class CTvx_TLPrimitive;
class CTvx_TLPolygonList;
class CTvx_VVClipper;

namespace tvx::render::meshmode {

// Bits of a bucket's mode word, rebuilt every frame.
constexpr uint32_t kReflection = 1u << 1;    // reflection coordinates per vertex
constexpr uint32_t kDiffuse = 1u << 2;       // diffuse cosine per vertex (methods 3, 4; not bump)
constexpr uint32_t kHighlight = 1u << 3;     // highlight coordinates per vertex (method 5; not bump)
constexpr uint32_t kTranslucent = 1u << 5;   // transparency above 1/256: no primitive path
constexpr uint32_t kRenderModeShift = 8;     // bits 8-15: the material's render-mode bits 0-7
constexpr uint32_t kBumpTexture = 1u << 10;  // render-mode bit 2 as seen in the mode word

}  // namespace tvx::render::meshmode

namespace tvx::render {
// How the first refusal names the drawings' shares, and what becomes of a drawing that does not fit.
inline constexpr const char* kMeshDrawingsWhat = "mesh drawings";
inline constexpr const char* kMeshDrawingsLeftOut = "meshes are drawn without what does not fit";
}  // namespace tvx::render

class CTvx_MeshProcessor : public tvx::scene::MeshDrawer {
public:
    CTvx_MeshProcessor() = default;
    // Deletes every bucket with its arrays.
    ~CTvx_MeshProcessor() override;
    CTvx_MeshProcessor(const CTvx_MeshProcessor&) = delete;
    CTvx_MeshProcessor& operator=(const CTvx_MeshProcessor&) = delete;

    // Draws the mesh into the frame; true when at least one triangle survived culling.
    bool Render(tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* opaque, tvx::scene::PolygonSink* transparent,
                const CTvx_Matrix& view) override = 0;

    void SetMesh(CTvx_Mesh* mesh) override { mesh_ = mesh; }
    CTvx_Mesh* GetMesh() const { return mesh_; }

    // False when the mesh changed since the buckets were built (they are rebuilt anyway).
    // Otherwise refreshes every bucket's flat flag from its material and answers whether one
    // changed: the mesh then rebuilds its normals, because flat materials share none.
    bool NeedUpdate() override;
    // Rebuilds every bucket from the mesh's triangles.
    void CreateBuckets();
    void CreateCCPList() { CreateBuckets(); }

    // Tangent frames of every corner of a bump-mapped bucket; only when the mesh changed since
    // the bucket's last pre-calculation.
    void PreCalcBump(CTvx_PolygonBucket* bucket);

    // The buckets, in reverse order of creation (the order Render draws them in).
    CTvx_PolygonBucket* GetBuckets() const { return buckets_; }
    // What the processor holds of the world's budget: its buckets' shares, and the working
    // arrays of a bucket rebuild while it runs.
    uint64_t GetDrawingCharge() const { return share_.Amount(); }
    // What a bucket's own arrays take (triangles, vertices, texture coordinates).
    static uint64_t BucketBytes(int64_t triangles, int64_t vertices, int64_t coordinates);
    // What a frame's working arrays take for a bucket of these counts: its visible triangles and
    // primitive indices, its transformed vertices, outcodes and used-vertex bits. The processor
    // holds the largest of its buckets', since one bucket at a time uses them.
    static uint64_t WorkingBytes(int64_t triangles, int64_t vertices);
    // What the working arrays of a bucket rebuild take for a mesh of these counts, `materials`
    // the number of distinct materials.
    static uint64_t BucketScratchBytes(int64_t triangles, int64_t slots, int64_t coordinates, int64_t materials);
    // What the bump arrays of a bucket take.
    static uint64_t BumpBytes(int64_t triangles, int64_t vertices);

    // Light position in object space, as the last Render set it.
    CTvx_Vector GetLight() const { return light_; }
    void SetLight(const CTvx_Vector& l) { light_ = l; }

protected:
    void delete_buckets();
    // Adds `bytes` to the processor's share; false (nothing taken) when the budget refuses.
    bool charge(uint64_t bytes);
    // Gives `bytes` of the share back.
    void uncharge(uint64_t bytes) { share_.Release(bytes); }

    CTvx_Mesh* mesh_ = nullptr;
    CTvx_RenderDevice* device_ = nullptr;
    CTvx_Matrix im_;  // inverse of the object-to-eye matrix
    CTvx_Matrix iw_;  // inverse of the node's world matrix
    CTvx_Vector light_{0.0f, 0.0f, 0.0f};
    CTvx_PolygonBucket* buckets_ = nullptr;
    int32_t seen_touch_count_ = -1;
    bool whole_inside_ = false;
    CTvx_TLPolygonList* opaque_ = nullptr;
    CTvx_TLPolygonList* transparent_ = nullptr;
    uint8_t* outcodes_ = nullptr;        // one byte per bucket vertex, this bucket only
    float* transformed_ = nullptr;       // stride floats per bucket vertex, this bucket only
    int32_t stride_ = 3;
    int32_t visible_count_ = 0;
    CTvx_Vector eye_{0.0f, 0.0f, 0.0f};
    CTvx_Vector d1_{0.0f, 0.0f, 0.0f};
    CTvx_Vector d2_{0.0f, 0.0f, 0.0f};
    CTvx_Vector n1_{0.0f, 0.0f, 0.0f};
    CTvx_Vector n2_{0.0f, 0.0f, 0.0f};
    int32_t reflection_offset_ = 0;
    uint32_t* used_vertices_ = nullptr;  // one bit per bucket vertex, this bucket only

    // Per-processor scratch, grown on demand and kept from frame to frame, so that a steady frame
    // allocates nothing.
    tvx::render::GrowBuffer<tvx::render::tl::IndexPair> visible_store_;
    tvx::render::GrowBuffer<uint32_t> used_store_;
    tvx::render::GrowBuffer<uint8_t> outcode_store_;
    tvx::render::GrowBuffer<float> bump_coordinate_store_;
    // Working arrays of the bump pre-calculation.
    tvx::render::GrowBuffer<float> bump_accumulator_store_;
    tvx::render::GrowBuffer<int32_t> bump_first_uv_store_;

    // The working arrays' part of the share: the largest WorkingBytes of the buckets.
    uint64_t working_bytes_ = 0;
    // The drawing's share of the world's budget (the world of the mesh's tree; none outside one).
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::render::kMeshDrawingsWhat,
                                   tvx::render::kMeshDrawingsLeftOut};
};

// The one concrete processor: plain scalar arithmetic.
class CTvx_CCScalarMeshProcessor : public CTvx_MeshProcessor {
public:
    bool Render(tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* opaque, tvx::scene::PolygonSink* transparent,
                const CTvx_Matrix& view) override;

    // The steps of Render, for one bucket. BackfaceCull fills the visible triangles and the
    // used-vertex set; the transforms write stride floats per used vertex into `target` (with
    // outcodes for the clipping variant).
    void BackfaceCull(CTvx_PolygonBucket* bucket, const CTvx_Vector& eye);
    void TransformVertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin, float* target);
    void TransformClipVertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin, float* target);
    void RenderPolygons(CTvx_PolygonBucket* bucket);
    void RenderPrimitive(CTvx_PolygonBucket* bucket);
    // Normal-lookup coordinates, two floats per visible corner in visible order, valid until the
    // next call.
    const float* DoBump(CTvx_PolygonBucket* bucket);

    int32_t GetVisibleCount() const { return visible_count_; }
    const tvx::render::tl::IndexPair* GetVisibleTriangles() const { return visible_store_.data(); }

private:
    // The shading floats of one vertex after its position; `n` is its unit normal, `l` the unit
    // light direction.
    void shade_vertex(const float* p, const float* n, const CTvx_Vector& l, uint32_t mode, float* out) const;
    // How many of the bucket's triangles a frame may emit as polygons of `bytes_each`: all of them
    // once their polygons are charged, or as many as the charge already held covers.
    int32_t polygon_room(CTvx_PolygonBucket* bucket, uint64_t bytes_each);
    // Tops the clipper's room up before a triangle is clipped, charging a step more of extra
    // triangles of `bytes_each` when it runs low.
    void top_up_clip_room(CTvx_PolygonBucket* bucket, CTvx_VVClipper* clipper, uint64_t bytes_each);
    // Both transforms: with kClip the outcodes are taken and vertices beyond a plane stay raw.
    template <bool kClip>
    void transform_vertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin, float* target);

    // The current bucket's state between the steps of Render.
    bool bump_drawn_ = false;                 // drawn with per-pixel bump lighting
    CTvx_TLPrimitive* primitive_ = nullptr;   // the primitive being filled, on the primitive path
    float specular_scale_ = 0.0f;             // the material's highlight mapping
    float specular_offset_ = 0.0f;
    float diffuse_scale_ = 1.0f;              // the device's diffuse mapping
    float diffuse_offset_ = 0.0f;
};
