// The scene node: the base of everything that stands in the scene graph (name, local and world
// matrix, hidden and check-hit flags), the walks over sibling chains that the world root runs
// every frame, and the hit record every scene hit test answers.
#pragma once

#include "fileformat/math/BoundBox.h"
#include "fileformat/records/Container.h"
#include "fileformat/math/Matrix.h"
#include "scene/RenderHandles.h"

#include <cstdint>
#include <optional>
#include <string>

class CTvx_Material;
class CTvx_Mesh;
class CTvx_Triangle;

// The result of a hit test in the scene, copied by value. A record whose hit flag is false means
// nothing was hit.
struct CTvx_NodeHit {
    // Depth of "nothing hit yet": the negative of the largest finite float.
    static constexpr float kNoHitDepth = -3.4028235e38f;

    bool hit = false;
    // z of the hit point in the frame of the hit test's matrix; larger is nearer to the eye.
    float depth = 0.0f;
    // Texture coordinates at the hit point (0 and 0 when the mesh has none).
    float u = 0.0f;
    float v = 0.0f;
    int32_t triangleIndex = 0;
    CTvx_Triangle* triangle = nullptr;
    CTvx_Mesh* mesh = nullptr;
    CTvx_Material* material = nullptr;
};

class CTvx_Node : public CTvx_Container {
public:
    CTvx_Node();
    ~CTvx_Node() override;

    // The node record: name, local matrix, flags (bit 0 hidden). False without a reader or when
    // the reader reports an error.
    bool Load(CTvx_HunkFile* file) override;
    bool Save(CTvx_HunkFile* file) override;

    // What each node kind overrides; the node itself draws, hits and boxes nothing.
    virtual void Init() {}
    virtual CTvx_Node* Copy() { return nullptr; }
    virtual bool GetBoundBox(CTvx_BoundBox& box);
    virtual CTvx_BoundBox* GetBoundBox() { return nullptr; }
    virtual void CreateBoundBox() {}
    // Called by the transform walk right after the world matrix was set.
    virtual void Transform() {}
    // Draws into the frame's opaque and transparent lists with the frame's view matrix.
    virtual bool Render(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                        tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view);
    // The point (x, y) in normalised device coordinates, `front` the front limit of the depth
    // range; each kind applies its own world matrix to `m`.
    virtual CTvx_NodeHit HitTest(const CTvx_Matrix& m, float x, float y, float front);
    // This node when it has a name equal to `name`, else null.
    virtual CTvx_Node* Find(const char* name);
    virtual void SetHiddenFlag(bool hidden, bool alsoCheckHit);
    virtual bool GetHiddenFlag() { return hidden_; }
    virtual void SetCheckHitFlag(bool checkHit) { check_hit_ = checkHit; }
    virtual bool GetCheckHitFlag() { return check_hit_; }

    // Null leaves the name as it is.
    void SetName(const char* name);
    const char* GetName() const { return name_ ? name_->c_str() : nullptr; }
    void SetMatrix(const CTvx_Matrix& m) { local_ = m; }
    CTvx_Matrix GetMatrix() const { return local_; }
    CTvx_Matrix GetTransformMatrix() const { return world_; }
    // Moves along the node's own axes: the translation applies before the local matrix.
    void Move(float x, float y, float z);

    // The walks. Each starts at this node and covers it, the nodes that follow it in its list,
    // and all their subtrees, in pre-order. Members that are not nodes are passed over with
    // their subtrees.
    void TransformRecurse(const CTvx_Matrix& parent);
    // Also draws every node's bound box when the world root asks for it.
    void RenderRecurse(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                       tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view);
    // The nearest hit; of equal depths the first met stays.
    CTvx_NodeHit HitTestRecurse(const CTvx_Matrix& m, float x, float y, float front);
    // The box of every node's own box under `parent` composed with the local matrices (the
    // stored world matrices are not used). False and the empty box when no node has one.
    bool GetBoundBoxRec(CTvx_BoundBox& box, const CTvx_Matrix& parent);
    CTvx_Node* FindRecurse(const char* name);
    void InitRecurse();
    void CreateBoundBoxRecurse();
    // Moves every descendant into this node's own list with its local matrix composed from its
    // former ancestors in the list; world matrices are not recomputed.
    void FlattenHierarchy();

    // The container as a node, or null when it is none.
    static CTvx_Node* AsNode(CTvx_Container* c);

private:
    std::optional<std::string> name_;
    CTvx_Matrix local_;
    CTvx_Matrix world_;
    bool hidden_ = false;
    bool check_hit_ = true;
};

void* _TvxHiddenCTvx_NodeFactory();
