// The movable mesh ("MMES"): the animated mesh node of every current world, bound to its
// scene-graph twin, with an optional skin, morph targets and the fields of mesh cloning.
#pragma once

#include "mediadecode/Codec.h"
#include "scene/mesh/Mesh.h"
#include "scene/mesh/MorphTargets.h"
#include "scene/nodes/Movable.h"
#include "scene/mesh/Skin.h"

#include <cstdint>
#include <memory>

class CTvx_CloneManager;
class SWcodec;

class CTvx_MovableMesh : public CTvx_Movable, public CTvx_Mesh, public SWcodecTargetObject {
public:
    static constexpr SWcodecTarget::Kind kCodecTargetKind = SWcodecTarget::Kind::MovableMesh;
    CTvx_MovableMesh();
    // With the given drawer (which may be null), as CTvx_Mesh takes it.
    explicit CTvx_MovableMesh(tvx::scene::MeshDrawer* processor);
    // A copy of the source's geometry (the source is initialised first), local matrix, name, node
    // id and skin; not its keyframes, morph targets, twin or clone fields.
    explicit CTvx_MovableMesh(CTvx_MovableMesh* source);
    // Leaves the clone manager it is registered with, then frees polygons, skin and targets.
    ~CTvx_MovableMesh() override;

    bool Load(CTvx_HunkFile* file) override;
    void MeshRemap(uint32_t numVerts, uint32_t* vertMap, uint32_t numUV, uint32_t* uvMap, uint32_t numNorms,
                   uint32_t* normMap) override;

    CTvx_Movable* getmovable() { return this; }
    bool isinitialized() const { return GetInitialized(); }

    CTvx_Skin* GetSkin(bool create);
    void SetSkin(CTvx_Skin* skin);
    void DestroySkin();
    // Owned copies handed to the mesh; false when nothing could be set.
    bool SetVertices(const CTvx_Vector* v, int32_t n);
    bool SetVerticesUV(const CTvx_Vector2D* uv, int32_t n);
    // Keeps its own copy of the n polygons (sharing no array with the caller's) and triangulates it.
    bool SetPolys(const CTvx_GenericPolygon* p, int32_t n);
    int32_t GetRemapCount() const { return remap_count_; }
    const uint32_t* GetRemapTable() const { return remap_.get(); }

    SWcodec* getcodec() const { return codec_; }
    void setcodec(SWcodec* codec) { codec_ = codec; }
    int32_t getcompression() const { return compression_; }
    void setcompression(int32_t c) { compression_ = c; }
    uint8_t GetInitPending() const { return init_pending_; }
    void SetInitPending(uint8_t p) { init_pending_ = p; }
    CTvx_MorphTargets& GetMorphTargets() { return morph_targets_; }

    bool LoadTarvexMesh(CTvx_HunkFile* file) { return CTvx_Mesh::Load(file); }
    bool LoadTarvexRawNode(CTvx_HunkFile* file) { return CTvx_Node::Load(file); }
    bool SaveTarvexMesh(CTvx_HunkFile*) { return true; }
    bool SaveTarvexRawNode(CTvx_HunkFile*) { return true; }
    bool SaveTarvexNode(CTvx_HunkFile*) { return true; }

    // ---- cloning ----
    // Copies the geometry of the original named by the cloner id; false while there is none.
    bool FixClone();
    // This mesh's geometry into `target`.
    void CloneMesh(CTvx_MovableMesh* target);
    bool IsEqualTo(CTvx_MovableMesh* other);
    // Marks every equal movable mesh from `first` on (siblings and their subtrees) as a clone of
    // this one.
    void FindClones(CTvx_Container* first);
    CTvx_MovableMesh* GetCloner() const { return cloner_; }
    void SetClonerID(int32_t id) { cloner_id_ = id; }
    int32_t GetClonerID() const { return cloner_id_; }
    // FixClone with the original already found (null: none loaded); the clone manager finds
    // originals through an index of the tree instead of a walk per clone.
    bool FixCloneFrom(CTvx_MovableMesh* original);

    // The manager this mesh is registered with, kept so that no entry outlives the mesh.
    void SetCloneManager(CTvx_CloneManager* manager) { clone_manager_ = manager; }
    CTvx_CloneManager* GetCloneManager() const { return clone_manager_; }

private:
    bool load_sub_records(CTvx_HunkFile* file);
    void read_skin(CTvx_HunkFile* file);

    CTvx_MovableMesh* cloner_ = nullptr;
    int32_t cloner_id_ = -1;
    std::unique_ptr<CTvx_Skin> skin_;
    int32_t remap_count_ = 0;
    std::unique_ptr<uint32_t[]> remap_;
    uint8_t init_pending_ = 0;
    SWcodec* codec_ = nullptr;
    CTvx_GenericPolygon* polys_ = nullptr;
    int32_t compression_ = 3;
    CTvx_MorphTargets morph_targets_;
    CTvx_CloneManager* clone_manager_ = nullptr;
};

void* _TvxHiddenCTvx_MovableMeshFactory();
