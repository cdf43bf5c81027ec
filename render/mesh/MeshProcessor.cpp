// The mesh processor: buckets, culling, transform and shading coordinates, and the emission of TL
// primitives and polygons.
#include "render/mesh/MeshProcessor.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "fileformat/io/Bytes.h"
#include "render/Config.h"
#include "render/device/RenderDevice.h"
#include "render/device/View.h"
#include "render/mesh/Bump.h"
#include "render/mesh/Vec3.h"
#include "render/tlpolygon/TLPolygonList.h"
#include "render/tlpolygon/VVClipper.h"
#include "scene/materials/Material.h"
#include "scene/mesh/Mesh.h"
#include "scene/WorldRootServices.h"

namespace {

namespace tl = tvx::render::tl;
namespace mm = tvx::render::meshmode;
namespace oc = tvx::render::outcode;
using tvx::render::transform_point;

using tvx::render::kBucketLimit;

// Transparency from which a bucket avoids the primitive path (above 1/256).
constexpr float kTranslucentAbove = 1.0f / 256.0f;

// The light sits above and behind the camera, at these multiples of the view's plane distance
// along the up vector and the view-plane normal.
constexpr float kLightUp = 600.0f;
constexpr float kLightBack = 3000.0f;

// Added under the square root of the highlight radius so that a normal pointing straight at or
// away from the light never divides by zero.
constexpr float kRadiusGuard = 1e-9f;

// Reflection coordinates: 0.375 (D . h) + 0.5 keeps the half-vector's projection inside the
// reflection texture.
constexpr float kReflectionScale = 0.375f;
constexpr float kReflectionCentre = 0.5f;

// Render-mode word bits (low byte of the material's word).
constexpr uint32_t kModeColourTexture = 1u << 0;
constexpr uint32_t kModeReflectionTexture = 1u << 1;
constexpr uint32_t kModeBumpTexture = 1u << 2;
constexpr uint32_t kModeTransparent = 1u << 7;

// The material's internal render method as the processor uses it: methods above 5 (which a record
// may carry) are drawn as 5, and nothing below the constant method 2 exists.
uint32_t shading_method(const CTvx_Material* m) {
    return std::clamp<uint32_t>(m->GetRenderMethodInternal(), 2u, 5u);
}

// Kind of the TL header for a method when the bucket is not bump-drawn.
uint32_t kind_of_method(uint32_t method) {
    return method == 2 ? tl::kKindConstant : method == 5 ? tl::kKindHighlight : tl::kKindGouraud;
}

// trunc(255 v + 0.5) of a channel clamped to 0..1.
uint32_t channel(float v) {
    const float c = v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
    return uint32_t(tvx::ftoi(255.0f * c + 0.5f)) & 0xFFu;
}
uint32_t pack(float r, float g, float b) { return channel(r) << 16 | channel(g) << 8 | channel(b); }

// The constant colours of a bucket: the base colour, then one per layer in layer order.
struct ConstantColours {
    uint32_t words[3];
    int32_t count;
};

ConstantColours constant_colours(const CTvx_Material* m, bool colour_layer, bool reflection_layer) {
    const float t1 = 1.0f - m->GetTransparency();
    const float kd = m->GetkDiffuse();
    const float ka = m->GetkAmbient();
    const CTvx_Color d = m->GetDiffuse();
    const CTvx_Color a = m->GetAmbient();
    const float o = m->GetTexOpacity();
    ConstantColours c{{0, 0, 0}, 0};
    if (colour_layer) {
        const float o1 = 1.0f - o;
        c.words[c.count++] = pack((kd * d.r * o1 + ka * a.r) * t1, (kd * d.g * o1 + ka * a.g) * t1,
                                  (kd * d.b * o1 + ka * a.b) * t1);
        const float grey = t1 * o;
        c.words[c.count++] = pack(grey, grey, grey);
    } else {
        c.words[c.count++] = pack((kd * d.r + ka * a.r) * t1, (kd * d.g + ka * a.g) * t1, (kd * d.b + ka * a.b) * t1);
    }
    if (reflection_layer) {
        const float r = m->GetReflection();
        const CTvx_Color s = m->GetSpecular();
        c.words[c.count++] = pack(r * s.r, r * s.g, r * s.b);
    }
    return c;
}

// The ramp that a layer's texels are modulated with: colour textures by PhongMulCol, reflection
// textures by PhongMulColRef.
const uint32_t* layer_ramp(const CTvx_Material* m, bool reflection) {
    return reflection ? m->GetPhongMulColRef() : m->GetPhongMulCol();
}

const CTvx_View& default_view() {
    static const CTvx_View view;
    return view;
}

}  // namespace

// ---- CTvx_MeshProcessor ----

CTvx_MeshProcessor::~CTvx_MeshProcessor() { delete_buckets(); }

void CTvx_MeshProcessor::delete_buckets() {
    while (buckets_ != nullptr) {
        CTvx_PolygonBucket* following = buckets_->next;
        uncharge(buckets_->own_bytes + buckets_->bump_bytes + buckets_->polygon_bytes + buckets_->clip_bytes);
        delete buckets_;
        buckets_ = following;
    }
    uncharge(working_bytes_);
    working_bytes_ = 0;
}

bool CTvx_MeshProcessor::charge(uint64_t bytes) {
    if (bytes == 0) return true;
    const tvx::scene::WorldRootServices* root = mesh_ != nullptr ? tvx::scene::world_root_of(mesh_) : nullptr;
    return share_.Add(root != nullptr ? root->GetBudget() : nullptr, bytes);
}

uint64_t CTvx_MeshProcessor::BucketBytes(int64_t triangles, int64_t vertices, int64_t coordinates) {
    return uint64_t(triangles) * sizeof(CTvx_PolygonBucket::Triangle) +
           uint64_t(vertices) * CTvx_PolygonBucket::kVertexFloats * sizeof(float) +
           uint64_t(coordinates) * 2 * sizeof(float);
}

uint64_t CTvx_MeshProcessor::WorkingBytes(int64_t triangles, int64_t vertices) {
    // Visible corners and the primitive's copy of them; per vertex its transformed floats and
    // outcode, and the used-vertex bits in words.
    return uint64_t(triangles) * 2 * 3 * sizeof(tl::IndexPair) +
           uint64_t(vertices) * (tvx::render::kMaxTransformedFloats * sizeof(float) + sizeof(uint8_t)) +
           uint64_t(vertices / 32 + 1) * sizeof(uint32_t);
}

uint64_t CTvx_MeshProcessor::BucketScratchBytes(int64_t triangles, int64_t slots, int64_t coordinates,
                                                int64_t materials) {
    // Per slot its position, bucket number and stamp; per triangle its successor of the same
    // material, its taken mark and its place in a bucket's member list; per coordinate its
    // number and stamp; the slot and coordinate lists of one bucket; a hash node per material.
    constexpr uint64_t kHashNodeBytes = 64;
    const uint64_t per_bucket = uint64_t(std::min<int64_t>(int64_t(kBucketLimit) + 3, 3 * triangles));
    return uint64_t(slots) * 3 * sizeof(int32_t) + uint64_t(triangles) * (2 * sizeof(int32_t) + sizeof(uint8_t)) +
           uint64_t(std::max<int64_t>(coordinates, 1)) * 2 * sizeof(int32_t) + per_bucket * 2 * sizeof(int32_t) +
           uint64_t(materials) * kHashNodeBytes;
}

uint64_t CTvx_MeshProcessor::BumpBytes(int64_t triangles, int64_t vertices) {
    // Per triangle its number, its frames and its lookup coordinates; per vertex the frame
    // accumulator and first coordinate of the pre-calculation.
    return uint64_t(triangles) * (sizeof(int32_t) + CTvx_PolygonBucket::kBumpFrameFloats * sizeof(float) + 6 * sizeof(float)) +
           uint64_t(vertices) * (tvx::render::kBumpCornerFloats * sizeof(float) + sizeof(int32_t));
}

bool CTvx_MeshProcessor::NeedUpdate() {
    if (mesh_ == nullptr || seen_touch_count_ != mesh_->GetTouchCount()) return false;
    bool changed = false;
    for (CTvx_PolygonBucket* b = buckets_; b != nullptr; b = b->next) {
        const bool flat = b->material != nullptr && b->material->GetRenderMethodInternal() == 3;
        if (flat != b->flat) {
            b->flat = flat;
            changed = true;
        }
    }
    return changed;
}

void CTvx_MeshProcessor::CreateBuckets() {
    delete_buckets();
    if (mesh_ == nullptr) return;
    const int32_t triangle_count = mesh_->GetNumTriangles();
    const int32_t vertex_count = mesh_->GetNumVerts();
    const int32_t slot_count = mesh_->GetNumVertNorms();
    const int32_t uv_count = mesh_->GetNumVertsUV();
    const CTvx_Triangle* triangles = mesh_->GetTriangles();
    const CTvx_Vector* positions = mesh_->GetVerts();
    const CTvx_Vector* face_normals = mesh_->GetFNorm();
    const CTvx_Vector* slot_normals = mesh_->GetVNorm();
    const CTvx_Vector2D* uvs = mesh_->GetVertsUV();
    const bool has_uv = uv_count > 0 && uvs != nullptr;
    const bool uv_ids = has_uv && mesh_->GetHasUVSlots();

    if (triangle_count > 0 && vertex_count > 0 && slot_count > 0 && triangles != nullptr && mesh_->has_index() &&
        positions != nullptr && face_normals != nullptr && slot_normals != nullptr) {
        const CTvx_Mesh& mesh = *mesh_;
        // The mesh keeps its ids within its counts; an id outside them is read as 0 here all the
        // same, so that no index from a file can reach past an array.
        auto id = [](int32_t v, int32_t n) { return uint32_t(v) < uint32_t(n) ? v : 0; };
        auto position_id = [&](const CTvx_Triangle& t, int k) {
            return id(mesh.GetIndex(t, CTvx_Mesh::kIdxVert + k), vertex_count);
        };
        auto slot_id = [&](const CTvx_Triangle& t, int k) {
            return id(mesh.GetIndex(t, CTvx_Mesh::kIdxNormal + k), slot_count);
        };
        auto uv_id = [&](const CTvx_Triangle& t, int k) {
            return uv_ids ? id(mesh.GetIndex(t, CTvx_Mesh::kIdxUV + k), uv_count) : 0;
        };

        // The rebuild's working arrays are charged while they live; without room for them the
        // mesh gets no buckets and is not drawn.
        const uint64_t scratch =
            BucketScratchBytes(triangle_count, slot_count, uv_count, int64_t(mesh.GetMaterialCount()));
        if (!charge(scratch)) {
            seen_touch_count_ = mesh_->GetTouchCount();
            return;
        }
        struct Uncharge {
            CTvx_MeshProcessor* self;
            uint64_t bytes;
            ~Uncharge() { self->uncharge(bytes); }
        } uncharge_scratch{this, scratch};

        // The position of every normal slot: that of the last corner naming it.
        std::vector<int32_t> slot_position(size_t(slot_count), 0);
        for (int32_t t = 0; t < triangle_count; ++t)
            for (int k = 0; k < 3; ++k) slot_position[size_t(slot_id(triangles[t], k))] = position_id(triangles[t], k);

        // The triangles of each material chained in order: a bucket takes the untaken triangles of
        // its material in triangle order, which is always a suffix of that chain.
        std::vector<int32_t> next_same(size_t(triangle_count), -1);
        {
            std::unordered_map<const CTvx_Material*, int32_t> following;
            for (int32_t t = triangle_count - 1; t >= 0; --t) {
                auto [it, inserted] = following.try_emplace(mesh.GetTriangleMaterial(triangles[t]), t);
                if (!inserted) {
                    next_same[size_t(t)] = it->second;
                    it->second = t;
                }
            }
        }

        // Bucket numbers of slots and coordinates, valid while their stamp is the bucket's.
        const int32_t uv_map_size = std::max(uv_count, 1);
        std::vector<int32_t> slot_number(size_t(slot_count), 0), slot_stamp(size_t(slot_count), -1);
        std::vector<int32_t> uv_number(size_t(uv_map_size), 0), uv_stamp(size_t(uv_map_size), -1);
        std::vector<uint8_t> taken(size_t(triangle_count), 0);
        std::vector<int32_t> members, vertex_slots, coordinate_ids;
        members.reserve(size_t(triangle_count));
        const size_t per_bucket = size_t(std::min<int64_t>(int64_t(kBucketLimit) + 3, 3 * int64_t(triangle_count)));
        vertex_slots.reserve(per_bucket);
        coordinate_ids.reserve(per_bucket);

        int32_t first_untaken = 0;
        for (int32_t stamp = 0; first_untaken < triangle_count; ++stamp) {
            members.clear();
            vertex_slots.clear();
            coordinate_ids.clear();
            for (int32_t t = first_untaken; t >= 0; t = next_same[size_t(t)]) {
                taken[size_t(t)] = 1;
                members.push_back(t);
                for (int k = 0; k < 3; ++k) {
                    const int32_t s = slot_id(triangles[t], k);
                    if (slot_stamp[size_t(s)] != stamp) {
                        slot_stamp[size_t(s)] = stamp;
                        slot_number[size_t(s)] = int32_t(vertex_slots.size());
                        vertex_slots.push_back(s);
                    }
                    const int32_t u = uv_id(triangles[t], k);
                    if (uv_stamp[size_t(u)] != stamp) {
                        uv_stamp[size_t(u)] = stamp;
                        uv_number[size_t(u)] = int32_t(coordinate_ids.size());
                        coordinate_ids.push_back(u);
                    }
                }
                if (int32_t(vertex_slots.size()) > kBucketLimit || int32_t(coordinate_ids.size()) > kBucketLimit) break;
            }
            while (first_untaken < triangle_count && taken[size_t(first_untaken)]) ++first_untaken;

            // Each bucket is charged before it is made: past the budget the mesh is drawn with
            // the buckets made so far.
            const int64_t coordinates = has_uv ? int64_t(coordinate_ids.size()) : 0;
            const uint64_t own = BucketBytes(int64_t(members.size()), int64_t(vertex_slots.size()), coordinates);
            const uint64_t working =
                std::max(working_bytes_, WorkingBytes(int64_t(members.size()), int64_t(vertex_slots.size())));
            if (!charge(own + (working - working_bytes_))) break;
            working_bytes_ = working;

            auto* b = new CTvx_PolygonBucket;
            b->own_bytes = own;
            b->material = mesh.GetTriangleMaterial(triangles[members.front()]);
            b->triangle_count = int32_t(members.size());
            b->vertex_count = int32_t(vertex_slots.size());
            b->texture_coordinate_count = int32_t(coordinate_ids.size());
            b->triangles = std::make_unique<CTvx_PolygonBucket::Triangle[]>(members.size());
            for (size_t i = 0; i < members.size(); ++i) {
                const CTvx_Triangle& src = triangles[members[i]];
                CTvx_PolygonBucket::Triangle& dst = b->triangles[i];
                dst.normal = face_normals[members[i]];
                dst.d = dot(dst.normal, positions[position_id(src, 0)]);
                for (int k = 0; k < 3; ++k)
                    dst.corners[k] = tl::IndexPair{uint16_t(uv_number[size_t(uv_id(src, k))]),
                                                   uint16_t(slot_number[size_t(slot_id(src, k))])};
            }
            b->vertices = std::make_unique<float[]>(vertex_slots.size() * CTvx_PolygonBucket::kVertexFloats);
            for (size_t k = 0; k < vertex_slots.size(); ++k) {
                const CTvx_Vector& p = positions[slot_position[size_t(vertex_slots[k])]];
                const CTvx_Vector& n = slot_normals[vertex_slots[k]];
                float* v = b->vertices.get() + k * CTvx_PolygonBucket::kVertexFloats;
                v[0] = p.x, v[1] = p.y, v[2] = p.z, v[3] = n.x, v[4] = n.y, v[5] = n.z;
            }
            if (has_uv) {
                b->texture_coordinates = std::make_unique<float[]>(coordinate_ids.size() * 2);
                for (size_t k = 0; k < coordinate_ids.size(); ++k) {
                    b->texture_coordinates[2 * k] = uvs[coordinate_ids[k]].x;
                    b->texture_coordinates[2 * k + 1] = uvs[coordinate_ids[k]].y;
                }
            }
            b->next = buckets_;
            buckets_ = b;
        }
    }
    seen_touch_count_ = mesh_->GetTouchCount();
    NeedUpdate();
}

// ---- CTvx_CCScalarMeshProcessor ----

bool CTvx_CCScalarMeshProcessor::Render(tvx::scene::DrawTarget* target, tvx::scene::PolygonSink* opaque_sink,
                                         tvx::scene::PolygonSink* transparent_sink, const CTvx_Matrix& view) {
    CTvx_RenderDevice* device = tvx::render::device_of(target);
    CTvx_TLPolygonList* opaque = tvx::render::list_of(opaque_sink);
    CTvx_TLPolygonList* transparent = tvx::render::list_of(transparent_sink);
    opaque_ = opaque;
    transparent_ = transparent;
    device_ = device;
    if (mesh_ == nullptr || device == nullptr || opaque == nullptr || transparent == nullptr) return false;
    if (mesh_->GetHiddenFlag()) return false;
    if (!mesh_->GetInitialized()) {
        mesh_->Init();
        return false;
    }

    const CTvx_Matrix world = mesh_->GetTransformMatrix();
    const CTvx_Matrix m = view * world;
    const float zmin = device->GetZClipNear();
    if (!mesh_->TestBoundBox(m, zmin)) return false;
    if (mesh_->GetTouchCount() != seen_touch_count_) CreateBuckets();

    im_ = m.Inv();
    iw_ = world.Inv();
    eye_ = transform_point(im_, CTvx_Vector(0.0f, 0.0f, 0.0f));
    whole_inside_ = mesh_->TestBoundBoxWholeInside(m, zmin);

    const CTvx_View& v = device->GetView() != nullptr ? *device->GetView() : default_view();
    const float d = v.GetPlaneDistance();
    const CTvx_Vector vup = v.GetViewUpVector();
    const CTvx_Vector lamp =
        v.GetViewReferencePoint() + vup * (kLightUp * d) + v.GetViewPlaneNormal() * (kLightBack * d);
    light_ = transform_point(iw_, lamp);
    const CTvx_Vector up = transform_point(iw_, vup);
    n1_ = normalised(cross(up, light_));
    n2_ = normalised(cross(n1_, light_));
    d1_ = normalised(transform_point(im_, CTvx_Vector(-1.0f, 0.0f, 0.0f)) - eye_);
    d2_ = normalised(transform_point(im_, CTvx_Vector(0.0f, -1.0f, 0.0f)) - eye_);

    bool any_visible = false;
    for (CTvx_PolygonBucket* b = buckets_; b != nullptr; b = b->next) {
        CTvx_Material* material = b->material;
        // A triangle whose record named no known material has nothing to be shaded with.
        if (material == nullptr) continue;
        visible_store_.reserve(int64_t(b->triangle_count) * 3);

        const bool bump_mapped =
            b->texture_coordinates != nullptr && material->GetBumpTexture() != nullptr && device->IsBumpCapable();
        if (bump_mapped) PreCalcBump(b);
        BackfaceCull(b, eye_);
        if (visible_count_ == 0) continue;
        any_visible = true;

        material->InitOnNeed();
        const uint32_t rm = material->GetRenderMode() & 0xFF;
        const uint32_t method = shading_method(material);
        // Bump-drawn needs both the frames made above and the render-mode bit; a bump texture
        // dropped without the material being initialised again leaves them disagreeing for a
        // frame, and the bucket is then drawn by its method.
        const bool bump = bump_mapped && (rm & kModeBumpTexture) != 0;
        uint32_t mode = rm << mm::kRenderModeShift;
        if (rm & kModeReflectionTexture) mode |= mm::kReflection;
        if (!bump && (method == 3 || method == 4)) mode |= mm::kDiffuse;
        if (!bump && method == 5) mode |= mm::kHighlight;
        if (material->GetTransparency() > kTranslucentAbove) mode |= mm::kTranslucent;
        b->mode = mode;
        bump_drawn_ = bump;

        stride_ = 3;
        if (mode & mm::kDiffuse) stride_ = 4;
        if (mode & mm::kHighlight) stride_ += 4;
        if (mode & mm::kReflection) {
            reflection_offset_ = stride_;
            stride_ += 2;
        }
        specular_scale_ = material->GetSpecularScale();
        specular_offset_ = material->GetSpecularOffset();
        diffuse_scale_ = device->GetDiffuseScale();
        diffuse_offset_ = device->GetDiffuseOffset();

        const bool primitive = whole_inside_ && (mode & mm::kTranslucent) == 0 && device->IsPrimitiveCapable() &&
                               !((mode & mm::kBumpTexture) != 0 && device->IsBumpCapable());
        const int64_t floats = int64_t(b->vertex_count) * stride_;
        float* target;
        if (primitive) {
            primitive_ = device->AllocTLPrimitive();
            target = primitive_->AllocVertices(int32_t(floats));
        } else {
            primitive_ = nullptr;
            target = static_cast<float*>(device->SpecialAlloc(int32_t(floats * int64_t(sizeof(float))), 0));
        }
        if (whole_inside_) TransformVertices(b, m, zmin, target);
        else TransformClipVertices(b, m, zmin, target);
        if (primitive) RenderPrimitive(b);
        else RenderPolygons(b);
        outcodes_ = nullptr;
        transformed_ = nullptr;
        primitive_ = nullptr;
    }
    used_vertices_ = nullptr;
    return any_visible;
}

void CTvx_CCScalarMeshProcessor::BackfaceCull(CTvx_PolygonBucket* bucket, const CTvx_Vector& eye) {
    const int32_t words = bucket->vertex_count / 32 + 1;
    used_vertices_ = used_store_.reserve(words);
    std::fill_n(used_vertices_, words, 0u);
    tl::IndexPair* visible = visible_store_.reserve(int64_t(bucket->triangle_count) * 3);
    int32_t* numbers = bucket->triangle_numbers.get();
    int32_t n = 0;
    for (int32_t t = 0; t < bucket->triangle_count; ++t) {
        const CTvx_PolygonBucket::Triangle& tri = bucket->triangles[t];
        const float v = dot(eye, tri.normal) - tri.d;
        // The sign bit decides, so that an edge-on triangle at +0 stays and one at -0 goes.
        if (std::signbit(v)) continue;
        for (int k = 0; k < 3; ++k) {
            visible[3 * n + k] = tri.corners[k];
            const uint32_t i = tri.corners[k].vertex;
            used_vertices_[i >> 5] |= 1u << (i & 31);
        }
        if (numbers != nullptr) numbers[n] = t;
        ++n;
    }
    visible_count_ = n;
}

void CTvx_CCScalarMeshProcessor::shade_vertex(const float* p, const float* n, const CTvx_Vector& l, uint32_t mode,
                                              float* out) const {
    const CTvx_Vector normal(n[0], n[1], n[2]);
    if (mode & mm::kDiffuse) out[3] = std::max(0.0f, dot(normal, l));
    if (mode & mm::kHighlight) {
        float a = dot(normal, n2_);
        float b = dot(normal, n1_);
        if (dot(normal, l) < 0.0f) {
            // Normals facing away from the light move into the ring between radius 1 and 2.
            const float r = std::sqrt(a * a + b * b + kRadiusGuard);
            const float f = (2.0f - r) / r;
            a = a * f;
            b = b * f;
        }
        out[3] = a * diffuse_scale_ + diffuse_offset_;
        out[4] = b * diffuse_scale_ + diffuse_offset_;
        out[5] = a * specular_scale_ + specular_offset_;
        out[6] = b * specular_scale_ + specular_offset_;
    }
    if (mode & mm::kReflection) {
        const CTvx_Vector e = normalised(CTvx_Vector(p[0], p[1], p[2]) - eye_);
        const CTvx_Vector h = normal + e;
        out[reflection_offset_] = kReflectionScale * dot(d1_, h) + kReflectionCentre;
        out[reflection_offset_ + 1] = kReflectionScale * dot(d2_, h) + kReflectionCentre;
    }
}

template <bool kClip>
void CTvx_CCScalarMeshProcessor::transform_vertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin,
                                                    float* target) {
    transformed_ = target;
    if constexpr (kClip) {
        outcodes_ = outcode_store_.reserve(bucket->vertex_count);
        std::fill_n(outcodes_, bucket->vertex_count, uint8_t(0));
    }
    const CTvx_Vector l = normalised(light_);
    const uint32_t mode = bucket->mode;
    const int32_t words = bucket->vertex_count / 32 + 1;
    for (int32_t w = 0; w < words; ++w) {
        for (uint32_t bits = used_vertices_[w]; bits != 0; bits &= bits - 1) {
            const int32_t i = w * 32 + std::countr_zero(bits);
            const float* src = bucket->vertices.get() + int64_t(i) * CTvx_PolygonBucket::kVertexFloats;
            float* out = target + int64_t(i) * stride_;
            const CTvx_Vector q = transform_point(m, CTvx_Vector(src[0], src[1], src[2]));
            uint8_t code = oc::kProjected;
            if constexpr (kClip) {
                // The side bits from magnitudes: they only matter where z < 0, and there |x| > |z|
                // with x negative is x < z, with x not negative x > -z.
                const float az = std::fabs(q.z);
                if (az < std::fabs(q.x)) code = q.x >= 0.0f ? oc::kXAboveMinusZ : oc::kXBelowZ;
                if (az < std::fabs(q.y))
                    code = uint8_t((code | (q.y >= 0.0f ? oc::kYAboveMinusZ : oc::kYBelowZ)) & ~oc::kProjected);
                if (q.z > zmin) code = uint8_t((code | oc::kNear) & ~oc::kProjected);
                else if (q.z < -1.0f) code = uint8_t((code | oc::kFar) & ~oc::kProjected);
                outcodes_[i] = code;
            }
            // A mesh wholly inside the view projects every vertex; a clipped one keeps the raw
            // position of a vertex beyond a plane for the clipper.
            if (!kClip || (code & oc::kProjected)) {
                out[0] = q.x / q.z;
                out[1] = q.y / q.z;
                out[2] = 1.0f / q.z;
            } else {
                out[0] = q.x;
                out[1] = q.y;
                out[2] = q.z;
            }
            shade_vertex(src, src + 3, l, mode, out);
        }
    }
}

void CTvx_CCScalarMeshProcessor::TransformVertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin,
                                                   float* target) {
    transform_vertices<false>(bucket, m, zmin, target);
}

void CTvx_CCScalarMeshProcessor::TransformClipVertices(CTvx_PolygonBucket* bucket, const CTvx_Matrix& m, float zmin,
                                                       float* target) {
    transform_vertices<true>(bucket, m, zmin, target);
}

void CTvx_CCScalarMeshProcessor::RenderPolygons(CTvx_PolygonBucket* bucket) {
    const CTvx_Material* material = bucket->material;
    const uint32_t rm = (bucket->mode >> mm::kRenderModeShift) & 0xFF;
    const bool c = (rm & kModeColourTexture) != 0 && bucket->texture_coordinates != nullptr;
    const bool r = (rm & kModeReflectionTexture) != 0;
    const uint32_t layers = uint32_t(c) + uint32_t(r);
    const bool bump = bump_drawn_;
    const uint32_t kind = bump ? tl::kKindBump : kind_of_method(shading_method(material));
    const int32_t floats = tl::vertex_floats(kind, layers);
    const int32_t colours = tl::colour_words(kind, layers);
    const bool transparent = (rm & kModeTransparent) != 0;
    int32_t block_slots = kind == tl::kKindConstant ? 2 * int32_t(layers) + 1
                          : kind == tl::kKindGouraud ? 3 * int32_t(layers) + 2
                          : kind == tl::kKindHighlight ? 4 * int32_t(layers) + 6
                                                       : 4 * int32_t(layers) + 10;
    if (transparent) ++block_slots;
    CTvx_TLPolygonList* list = transparent ? transparent_ : opaque_;

    // What the frame's lists hold for this bucket is charged with it; past the budget only the
    // first visible triangles that the charge covers are drawn.
    const int32_t words = colours + 3 * floats;
    const uint64_t polygon_bytes = sizeof(CTvx_TLPolygon) + uint64_t(words) * sizeof(uint32_t);
    const int32_t room = polygon_room(bucket, polygon_bytes);
    const int32_t n = std::min(visible_count_, room);
    if (n == 0) return;
    CTvx_TLPolygon* polygons = list->AllocTLPolygons(n);
    list->AddTLPolygons(polygons);
    tl::Slot* block = list->AllocTLHeader(block_slots);
    block[tl::kHeaderSlot].set_word(
        tl::make_header(kind, layers, uint32_t(floats), uint32_t(colours), transparent ? tl::kTransparent : 0u));
    if (transparent) {
        const int32_t k = tvx::ftoi(material->GetTransparency() * 255.0f);
        block[tl::alpha_slot(kind)].set_word(uint32_t(255 - k) << 24);
    }

    const uint32_t bilinear = material->GetBiLinearFlag() ? 1u : 0u;
    const uint32_t* base_ramp = c ? material->GetPhongAddCol() : material->GetShade();
    if (kind != tl::kKindConstant) block[tl::base_ramp_slot(kind)].set_pointer(base_ramp);
    if (kind == tl::kKindBump) {
        block[tl::kNormalLookupSlot].set_pointer(device_->GetDot3Map());
        // Rebuilt first when the bump texture or the bump value changed.
        block[tl::dot3_slot(transparent)].set_pointer(bucket->material->GetDot3Texture());
        block[tl::dot3_bilinear_slot(transparent)].set_word(bilinear);
    }
    uint32_t layer = 0;
    for (int i = 0; i < 2; ++i) {
        const bool reflection = i == 1;
        if (reflection ? !r : !c) continue;
        const CTvx_Texture* texture = reflection ? material->GetRefTexture() : material->GetTexture();
        if (kind != tl::kKindConstant)
            block[tl::layer_ramp_slot(kind, layer, transparent)].set_pointer(layer_ramp(material, reflection));
        block[tl::layer_bilinear_slot(kind, layer, transparent)].set_word(bilinear);
        block[tl::layer_texture_slot(kind, layer, transparent)].set_pointer(texture);
        ++layer;
    }

    ConstantColours constants{{0, 0, 0}, 0};
    if (kind == tl::kKindConstant) constants = constant_colours(material, c, r);
    const float* lookup = bump ? DoBump(bucket) : nullptr;
    const float* uv = bucket->texture_coordinates.get();

    // Room for every triangle of the bucket (that the charge covers), not only the visible ones:
    // the request then stays the same from frame to frame while the mesh turns, so the list's
    // pools stop growing once they have served it. Only the visible part is written.
    uint32_t* data = list->AllocTLData(words * room);
    const tl::IndexPair* visible = visible_store_.data();
    CTvx_VVClipper* clipper = whole_inside_ ? nullptr : device_->GetVVClipper();
    if (clipper != nullptr) clipper->SetRoom(int64_t(bucket->clip_bytes / polygon_bytes));
    CTvx_TLPolygon* p = polygons;
    for (int32_t k = 0; k < n; ++k) {
        CTvx_TLPolygon* following = p->next;
        uint32_t* w = data + int64_t(k) * words;
        p->header = block;
        p->vertices = w;
        for (int32_t i = 0; i < colours; ++i) w[i] = constants.words[i];
        uint8_t codes[3];
        for (int j = 0; j < 3; ++j) {
            const tl::IndexPair corner = visible[3 * k + j];
            const float* src = transformed_ + int64_t(corner.vertex) * stride_;
            int32_t o = colours + j * floats;
            tl::set_float(w, o++, src[0]);
            tl::set_float(w, o++, src[1]);
            tl::set_float(w, o++, src[2]);
            if (kind == tl::kKindGouraud) tl::set_float(w, o++, src[3]);
            if (kind == tl::kKindHighlight)
                for (int f = 3; f < 7; ++f) tl::set_float(w, o++, src[f]);
            if (bump) {
                tl::set_float(w, o++, lookup[2 * (3 * k + j)]);
                tl::set_float(w, o++, lookup[2 * (3 * k + j) + 1]);
                tl::set_float(w, o++, 0.0f);
                tl::set_float(w, o++, 0.0f);
                tl::set_float(w, o++, uv[2 * corner.uv]);
                tl::set_float(w, o++, uv[2 * corner.uv + 1]);
            }
            if (c) {
                tl::set_float(w, o++, uv[2 * corner.uv]);
                tl::set_float(w, o++, uv[2 * corner.uv + 1]);
            }
            if (r) {
                tl::set_float(w, o++, src[reflection_offset_]);
                tl::set_float(w, o++, src[reflection_offset_ + 1]);
            }
            if (clipper != nullptr) codes[j] = outcodes_[corner.vertex];
        }
        if (clipper != nullptr) {
            top_up_clip_room(bucket, clipper, polygon_bytes);
            clipper->Clip(p, codes, list);
        }
        p = following;
    }
    if (clipper != nullptr) clipper->SetRoom(CTvx_VVClipper::kUnboundedRoom);
}

int32_t CTvx_CCScalarMeshProcessor::polygon_room(CTvx_PolygonBucket* bucket, uint64_t bytes_each) {
    const uint64_t need = uint64_t(bucket->triangle_count) * bytes_each;
    if (bucket->polygon_bytes < need && charge(need - bucket->polygon_bytes)) bucket->polygon_bytes = need;
    return int32_t(std::min<uint64_t>(uint64_t(bucket->triangle_count), bucket->polygon_bytes / bytes_each));
}

void CTvx_CCScalarMeshProcessor::top_up_clip_room(CTvx_PolygonBucket* bucket, CTvx_VVClipper* clipper,
                                                  uint64_t bytes_each) {
    // A clipped triangle adds at most this many.
    constexpr int64_t kMostExtra = tvx::render::kMaxClipVertices - 3;
    if (clipper->GetRoom() >= kMostExtra) return;
    const int64_t step = std::max<int64_t>(tvx::render::kClipRoomStep, bucket->triangle_count / 4);
    if (!charge(uint64_t(step) * bytes_each)) return;
    bucket->clip_bytes += uint64_t(step) * bytes_each;
    clipper->SetRoom(clipper->GetRoom() + step);
}

void CTvx_CCScalarMeshProcessor::RenderPrimitive(CTvx_PolygonBucket* bucket) {
    const CTvx_Material* material = bucket->material;
    const uint32_t rm = (bucket->mode >> mm::kRenderModeShift) & 0xFF;
    const bool c = (rm & kModeColourTexture) != 0 && bucket->texture_coordinates != nullptr;
    const bool r = (rm & kModeReflectionTexture) != 0;
    const uint32_t layers = uint32_t(c) + uint32_t(r);
    const uint32_t kind = kind_of_method(shading_method(material));
    const int32_t floats = tl::vertex_floats(kind, layers);
    CTvx_TLPrimitive* prim = primitive_;

    tl::Slot* block = prim->AllocHeader(tl::primitive_block_slots(kind, layers));
    block[tl::kHeaderSlot].set_word(tl::make_header(kind, layers, uint32_t(floats), 0));
    const uint32_t bilinear = material->GetBiLinearFlag() ? 1u : 0u;
    ConstantColours constants{{0, 0, 0}, 0};
    if (kind == tl::kKindConstant) {
        constants = constant_colours(material, c, r);
        block[tl::kPrimitiveBaseColourSlot].set_word(constants.words[0]);
    } else {
        block[tl::base_ramp_slot(kind)].set_pointer(c ? material->GetPhongAddCol() : material->GetShade());
    }
    uint32_t layer = 0;
    for (int i = 0; i < 2; ++i) {
        const bool reflection = i == 1;
        if (reflection ? !r : !c) continue;
        const CTvx_Texture* texture = reflection ? material->GetRefTexture() : material->GetTexture();
        if (kind == tl::kKindConstant)
            block[tl::primitive_layer_colour_slot(layer)].set_word(constants.words[1 + layer]);
        else
            block[tl::primitive_layer_ramp_slot(kind, layer)].set_pointer(layer_ramp(material, reflection));
        block[tl::primitive_layer_bilinear_slot(kind, layer)].set_word(bilinear);
        block[tl::primitive_layer_texture_slot(kind, layer)].set_pointer(texture);
        ++layer;
    }

    prim->count = 3 * visible_count_;
    prim->texture_slot = c ? tl::primitive_texture_slot(kind) : tl::kNoTextureSlot;
    // Sized for every triangle of the bucket, as the visible-triangle array is, so that the
    // primitive's storage stops growing however the visible count moves.
    tl::IndexPair* indices = prim->AllocTriangles(3 * bucket->triangle_count);
    std::memcpy(indices, visible_store_.data(), size_t(prim->count) * sizeof(tl::IndexPair));
    prim->vertices = transformed_;
    prim->texture_coordinates = bucket->texture_coordinates.get();
    device_->Flush();
}
