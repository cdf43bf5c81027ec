// The triangle mesh of the scene: vertices, texture coordinates, triangles with their materials
// and smooth-edge bits, the normals derived from them, the readers of its three record
// generations, triangulation, normal sharing, the ray hit test and the view-volume box tests.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/math/Vector.h"
#include "fileformat/math/Vector2D.h"
#include "fileformat/WeakLink.h"
#include "scene/mesh/GenericPolygon.h"
#include "scene/nodes/Node.h"
#include "scene/RenderServices.h"
#include "scene/mesh/Sort.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tvx::scene {
// How the first refusal names the meshes' shares, and what becomes of a mesh left out.
inline constexpr const char* kMeshesWhat = "meshes";
inline constexpr const char* kMeshesLeftOut = "meshes left out have no triangles";
// How the first refusal names what drawing a mesh takes beyond its geometry, and what becomes of
// a mesh whose drawing does not fit.
inline constexpr const char* kMeshDrawingWhat = "mesh drawings";
inline constexpr const char* kMeshDrawingLeftOut = "meshes are drawn without what does not fit";
}  // namespace tvx::scene

class CTvx_HunkFile;
class CTvx_Material;
class CTvx_Object;
class VCIFSList;
class VCIFSListCompressed;

// One triangle of a mesh (plain record, 8 bytes: a world holds millions of them). Sorting moves
// these records only; the index data they name stays where it is.
class CTvx_Triangle {
public:
    // The triangle's place in its mesh's material table (CTvx_Mesh::GetTriangleMaterial), whose
    // entry is null when the record named no known material. 32 bits: a table never outgrows it.
    uint32_t material;
    // 0 from every builder.
    uint32_t flag : 8;
    // Bit k (k = 0, 1, 2) set: the edge from corner k to corner k + 1 (corner 2 to corner 0 for
    // k = 2) is smooth, so normals may be shared across it.
    uint32_t edges : 3;
    // The triangle's place in the mesh's index data: CTvx_Mesh::GetIndex finds its entries
    // (CTvx_Mesh::kIdx*) from it. Wide enough for every triangle a mesh may have.
    uint32_t index : 21;
};
static_assert(sizeof(CTvx_Triangle) == 8);

// Triangle records sort by the address of their material, as an unsigned number: the mesh puts
// its material table in address order before it sorts, so the places compare as the addresses.
template <>
struct CTvx_SortDown<CTvx_Triangle> {
    static bool First(const CTvx_Triangle& a, const CTvx_Triangle& b) { return a.material < b.material; }
};

class CTvx_Mesh;
// The head of a mesh's weak links (defined with the mesh): registers that never own a mesh hold
// it through these, and its deletion clears them.
tvx::WeakLinkBase** weak_link_head(CTvx_Mesh* mesh);

class CTvx_Mesh : public CTvx_Node {
public:
    // Positions of a triangle's entries in the index data: vertex ids of corners 0..2, their
    // normal slots, and (only when the mesh has uv slots) their texture-coordinate ids.
    static constexpr int kIdxVert = 0;
    static constexpr int kIdxNormal = 3;
    static constexpr int kIdxUV = 6;
    static constexpr int kStrideNoUV = 6;
    static constexpr int kStrideUV = 9;

    // How the streams of a compressed geometry hunk become face sets: the geometry decoder, or
    // a stand-in that hands out known face sets. Answers the decoder's result code.
    using GeometryDecoder = int32_t (*)(VCIFSListCompressed& in, VCIFSList& out);
    // Replaces the decoder every mesh uses (null restores the real one); answers the previous.
    static GeometryDecoder SetGeometryDecoder(GeometryDecoder decoder);

    // Processor from the engine root, told its mesh.
    CTvx_Mesh();
    // Takes over `processor` (which may be null: the mesh then draws nothing) and tells it its
    // mesh; for kinds of mesh and tests that bring their own.
    explicit CTvx_Mesh(tvx::scene::MeshDrawer* processor);
    // Deletes the processor, then the arrays.
    ~CTvx_Mesh() override;

    // Reads the mesh record of the reader's generation. False without a reader, without a world
    // root above the mesh (the loading flag stays set), or when the reader reports an error.
    bool Load(CTvx_HunkFile* file) override;
    // The viewer writes no files.
    bool Save(CTvx_HunkFile* file) override;
    // 1001 initialises; every message answers 0.
    int32_t MessageHandler(int32_t message, int32_t param, void* data, CTvx_Container* sender) override;

    // Builds the normals and announces 1002 once the mesh has geometry and is not loading;
    // does nothing when called again from inside itself.
    void Init() override;
    CTvx_Node* Copy() override { return nullptr; }
    // Nothing while loading.
    bool GetBoundBox(CTvx_BoundBox& box) override;
    CTvx_BoundBox* GetBoundBox() override;
    // The box of the vertices, when there are any.
    void CreateBoundBox() override;
    // The box corners into world coordinates.
    void Transform() override;
    // Nothing to draw answers true; otherwise the processor draws (rebuilding the normals first
    // when it asks for it).
    bool Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) override;
    // The nearest front-facing triangle under (x, y); m maps world coordinates into the
    // normalised view frame.
    CTvx_NodeHit HitTest(const CTvx_Matrix& m, float x, float y, float front) override;

    // Kinds of mesh that keep vertex maps remap them here; the plain mesh keeps none.
    virtual void MeshRemap(uint32_t numVerts, uint32_t* vertMap, uint32_t numUV, uint32_t* uvMap, uint32_t numNorms,
                           uint32_t* normMap);
    // m maps the mesh's own frame into the normalised view frame. False when the box lies wholly
    // outside one plane of the view volume.
    virtual bool TestBoundBox(const CTvx_Matrix& m, float front);
    // True when the whole box lies inside the view volume.
    virtual bool TestBoundBoxWholeInside(const CTvx_Matrix& m, float front);

    // ---- data ----
    CTvx_Vector* GetVerts() const { return verts_.get(); }
    CTvx_Vector2D* GetVertsUV() const { return uvs_.get(); }
    CTvx_Triangle* GetTriangles() const { return triangles_.get(); }
    // Entry `entry` (kIdx* plus a corner) of a triangle of this mesh. The normal slots read 0
    // until the normals are built. O(1): the renderer and the hit test read every triangle.
    int32_t GetIndex(const CTvx_Triangle& t, int entry) const {
        if (entry >= kIdxNormal && entry < kIdxUV)
            return slots_ ? slots_[size_t(t.index) * 3 + size_t(entry - kIdxNormal)] : 0;
        const size_t at = size_t(t.index) * size_t(stored_stride()) + size_t(entry < kIdxNormal ? entry : entry - 3);
        return index16_ ? int32_t(index16_[at]) : index32_[at];
    }
    // Whether the vertex and texture-coordinate ids are kept in 16 bits (every id fitted).
    bool GetNarrowIndex() const { return index16_ != nullptr; }
    // Whether there is index data for GetIndex to read.
    bool has_index() const { return index16_ || index32_; }
    // The material of a triangle of this mesh; null when its record named no known material (or
    // its place is not in the table).
    CTvx_Material* GetTriangleMaterial(const CTvx_Triangle& t) const {
        return t.material < materials_.size() ? materials_[t.material] : nullptr;
    }
    // Gives a triangle of this mesh the material, adding it to the table when it is new there
    // (the table keeps it until the triangles are rebuilt; the next sorting puts it in order).
    void SetTriangleMaterial(CTvx_Triangle& t, CTvx_Material* material) { t.material = material_slot(material); }
    // The number of distinct materials the triangles name (their table's length).
    size_t GetMaterialCount() const { return materials_.size(); }
    CTvx_Vector* GetFNorm() const { return fnorms_.get(); }
    CTvx_Vector* GetVNorm() const { return vnorms_.get(); }
    int32_t GetNumVerts() const { return num_verts_; }
    int32_t GetNumVertsUV() const { return num_verts_uv_; }
    int32_t GetNumTriangles() const { return num_triangles_; }
    int32_t GetNumVertNorms() const { return num_vert_norms_; }
    bool GetInitialized() const { return initialized_; }
    // Whether the normal slots and normals belong to the current triangles.
    bool GetNormalsValid() const { return normals_valid_; }
    int32_t GetTouchCount() const { return touch_count_; }
    bool GetLoading() const { return loading_; }
    uint32_t GetFlags() const { return flags_; }
    // Whether the index data carries texture-coordinate ids (entries 6..8), whatever the number
    // of texture coordinates.
    bool GetHasUVSlots() const { return uv_slots_; }
    // The entries a triangle has (normal slots included).
    int GetIndexStride() const { return uv_slots_ ? kStrideUV : kStrideNoUV; }
    // Vertex i, or (0, 0, 0) outside the array.
    CTvx_Vector GetVertice(int32_t i) const;
    tvx::scene::MeshDrawer* GetMeshProcessor() const { return processor_; }
    // Replaces (and deletes) the processor and tells the new one its mesh.
    void SetMeshProcessor(tvx::scene::MeshDrawer* processor);

    // The setters take over arrays made with new[] when the pointer is not null and n is not 0
    // (the old array is freed); otherwise they change nothing. Each answers whether the mesh now
    // has such an array. The caller guarantees that the ids in the index data stay within the
    // counts, and that every triangle's index names a place in the index data below the triangle
    // count; the records keep their places in the current material table
    // (SetTriangleMaterial gives them materials).
    bool SetVerts(CTvx_Vector* v, int32_t n);
    bool SetVertsUV(CTvx_Vector2D* uv, int32_t n);
    bool SetTriangles(CTvx_Triangle* t, int32_t n);
    // Takes over 32-bit index data of the current layout (GetHasUVSlots) without the normal
    // slots: per triangle number the three vertex ids, then the three texture-coordinate ids when
    // the layout has them.
    bool SetVertIdx(int32_t* idx);
    void Invalidate() { ++touch_count_; }

    // ---- triangulation, cleaning, sorting, normals ----
    // Replaces the triangles and index data by the triangulation of the list; false for a null
    // list (the mesh is left without triangles) or when memory runs out.
    bool SetPolygons(CTvx_GenericPolygon* list);
    // Repairs out-of-range ids to 0 and drops degenerate triangles; true when no id was changed.
    bool IndexCleaning();
    // A new list, one 3-corner polygon per triangle in triangle order; the caller deletes it.
    CTvx_GenericPolygon* GetGenericPolygons() const;
    // Groups the triangle records by material address, ascending.
    void SortPolygons();
    // Fills the normal slots of every corner and sets the slot count. Its working arrays are
    // charged to the world's budget while they live; when they do not fit the mesh is left with
    // no slots (and so is not drawn).
    void CreateVNormalMap();
    // What those working arrays take for a mesh of these counts whose longest corner list (the
    // corners on one vertex) has `longest` corners.
    static uint64_t NormalMapBytes(int64_t triangles, int64_t vertices, int64_t longest);
    // Rebuilds the normal slots, face and vertex normals; moves the touch count.
    void CreateNormals();

private:
    friend tvx::WeakLinkBase** weak_link_head(CTvx_Mesh* mesh);
    tvx::WeakLinkBase* links_ = nullptr;

    bool load_gen1(CTvx_HunkFile* file, CTvx_Object* root);
    bool load_gen2(CTvx_HunkFile* file, CTvx_Object* root);
    bool load_gen3(CTvx_HunkFile* file, CTvx_Object* root);
    // What a hunk of the record asks of the reading loop: go on, end the loop (as "END " would),
    // or end it and leave the mesh empty (a count or id failed its check).
    enum class HunkStep { Next, EndLoop, Reject };
    // The polygons of a record on their way to becoming triangles: what a list of
    // CTvx_GenericPolygon holds, kept side by side in a few arrays rather than in a list node and
    // two id arrays per polygon.
    struct PolygonTable {
        std::vector<size_t> first;  // each polygon's first entry in the id arrays
        std::vector<int32_t> count;
        std::vector<uint8_t> has_uv;
        std::vector<uint32_t> edges;
        std::vector<CTvx_Material*> material;
        std::vector<int32_t> vids;
        // An entry per corner, also of polygons without coordinates; left short (the rest all 0)
        // while no polygon has coordinates.
        std::vector<int32_t> uvids;
        size_t size() const { return count.size(); }
        void clear();
        // One polygon of n corners with no edge bits and no material; w may be null.
        void add(int32_t n, bool uv, const int32_t* v, const int32_t* w);
    };
    HunkStep read_mraw(CTvx_HunkFile* hunk, PolygonTable& list);
    HunkStep read_mcps(CTvx_HunkFile* hunk, PolygonTable& list);
    // Takes over the vertices and texture coordinates of every face set of a decode, one after
    // the other with their ids offset, and appends their polygons to the list. A face set's
    // texture coordinates count when its index list matches its corners or, without an index
    // list, when it has one pair per position.
    HunkStep take_face_set(const VCIFSList& decoded, bool texCoordBytes, PolygonTable& list);
    // SetPolygons for the polygons of a table, in table order.
    bool set_polygons(const PolygonTable& table);
    // The triangulation behind both: `for_each(f)` calls f with a PolygonView of every polygon.
    struct PolygonView;
    template <class ForEach>
    bool triangulate(const ForEach& for_each);
    HunkStep read_pgon(CTvx_HunkFile* hunk, int32_t channels, int32_t corners, int32_t polygons,
                       const std::vector<int32_t>& vids, const std::vector<int32_t>& uvids, CTvx_Object* root);
    // "VERT" and "VTUV" of the old generations: false (and no array) unless read whole.
    bool read_vert(CTvx_HunkFile* hunk);
    bool read_vtuv(CTvx_HunkFile* hunk);
    // Index entries stored per triangle: the vertex ids, then the texture-coordinate ids.
    int stored_stride() const { return uv_slots_ ? 6 : 3; }
    // Writes a vertex or texture-coordinate entry; the value fits the data's width.
    void set_entry(const CTvx_Triangle& t, int entry, int32_t value);
    // The material's place in the table, added at its end when it is not there.
    uint32_t material_slot(CTvx_Material* material);
    // Rebuilds the triangles without the degenerate ones (two corners on one vertex id).
    void drop_degenerate();
    // ---- the world's budget ----
    // What the vertices and coordinates take, and what `triangles` triangles of that index
    // layout take with the normals built for them.
    uint64_t vertex_bytes() const;
    static uint64_t triangle_bytes(int64_t triangles, int stride, bool narrow);
    // The mesh's share set to `bytes`: false (unchanged) when growing it is refused.
    bool charge_to(uint64_t bytes);
    // The share brought down to what the mesh holds (never up).
    void release_to_held();
    // After a load: the share made what the mesh holds; past the budget the mesh keeps its
    // vertices without triangles, or, when even those do not fit, nothing.
    void charge_geometry();
    // Empties the mesh: vertices, coordinates, triangles, index data, normals.
    void free_geometry();
    void free_triangles();
    // The triangle pass of the hit test for a ray from o along d.
    void hit_triangles(const CTvx_Matrix& mw, const CTvx_Vector& o, const CTvx_Vector& d, float front,
                       CTvx_NodeHit& best);
    // The outside flags of the eight box corners under m, AND-ed (all) and OR-ed (any).
    void box_outcodes(const CTvx_Matrix& m, float front, uint32_t& all, uint32_t& any) const;

    tvx::scene::MeshDrawer* processor_ = nullptr;
    bool initialized_ = false;
    bool in_init_ = false;
    CTvx_BoundBox box_;
    uint32_t flags_ = 0;
    int32_t num_vert_norms_ = 0;
    int32_t num_verts_ = 0;
    int32_t num_verts_uv_ = 0;
    int32_t num_triangles_ = 0;
    std::unique_ptr<CTvx_Vector[]> verts_;
    std::unique_ptr<CTvx_Vector2D[]> uvs_;
    std::unique_ptr<CTvx_Triangle[]> triangles_;
    // The index data without the normal slots, in 16 bits when every id fits (index16_) or in
    // 32 (index32_); one of them is set while there are triangles.
    std::unique_ptr<uint16_t[]> index16_;
    std::unique_ptr<int32_t[]> index32_;
    // The normal slots, three per triangle number, made with the normals: a mesh that is never
    // drawn never holds them.
    std::unique_ptr<int32_t[]> slots_;
    // The distinct materials of the triangles, each once; the place last found, tried first.
    std::vector<CTvx_Material*> materials_;
    uint32_t last_material_ = 0;
    std::unique_ptr<CTvx_Vector[]> fnorms_;
    std::unique_ptr<CTvx_Vector[]> vnorms_;
    bool loading_ = false;
    int32_t touch_count_ = 0;
    // The index data has 9 entries per triangle (texture-coordinate ids) rather than 6.
    bool uv_slots_ = false;
    // The normal slots and normals belong to the current triangles; a rebuild of the triangles
    // clears it, and drawing an initialised mesh rebuilds them first.
    bool normals_valid_ = false;
    // The world budget's share of the geometry: vertices, coordinates, triangles, index data and
    // the normals their count allows.
    tvx::scene::BudgetShare share_{tvx::scene::WorldBudget::Pool::kMemory, tvx::scene::kMeshesWhat,
                                   tvx::scene::kMeshesLeftOut};
};

void* _TvxHiddenCTvx_MeshFactory();
