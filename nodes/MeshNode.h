// Mesh nodes: the twins of movable engine meshes, with the vertices as loaded (restored when the
// simulation stops), a summary of the mesh's extent, the wire-frame bound box and the catalogue
// properties every mesh carries for the world's own scripts.
#pragma once

#include "fileformat/math/Vector.h"
#include "nodes/Movable.h"
#include "nodes/VertexAnim.h"
#include "scene/WorldBudget.h"

#include <cstdint>
#include <memory>

class CTvx_BoundBox;
class CTvx_Lines;
class CTvx_Mesh;
class CTvx_MovableMesh;

// Minimum, maximum and centre per axis, and the largest extent.
struct SWmeshinfo {
    float minx = 0.0f, miny = 0.0f, minz = 0.0f;
    float maxx = 0.0f, maxy = 0.0f, maxz = 0.0f;
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    float size = 0.0f;
};

class SWmeshnode : public SWmovable {
public:
    // Type 33, no engine mesh, feedback on, and "ISBN", "EAN" and "Greenwich price".
    SWmeshnode();
    // A copy of the source with a new engine mesh copied from the source's, holding the source's
    // vertices as loaded. The new engine mesh is in no engine tree yet: whoever makes the copy
    // places it (or deletes it), since the engine tree owns its nodes.
    explicit SWmeshnode(SWmeshnode* source);
    // Frees the loaded vertices and the vertex animation; the lines node belongs to the engine tree.
    ~SWmeshnode() override;

    // Binds the engine mesh and captures its vertices.
    void setmesh(CTvx_Node* node) override;
    // The engine node as a mesh; none when the bound node is no mesh.
    CTvx_Mesh* getenginemesh() const { return engine_mesh_; }

    // Captures up to n vertices of the engine mesh (never more than it has) and computes the
    // mesh info; with n below 1, no engine mesh or no vertex array nothing is captured, nor when
    // the copy does not fit the world's budget (it is charged there while it lives).
    void CreateOriginalVerts(int32_t n);
    // Writes the captured vertices back into the engine mesh's current array (no more than both
    // have), widens a valid engine box around them and rebuilds the normals.
    void ResetVertices();
    // The engine mesh's box when it is valid (maximum x not below minimum x); none otherwise.
    CTvx_BoundBox* GetBBox() const;
    const SWmeshinfo& getmeshinfo() const { return info_; }

    void setboundboxstatus(bool on);
    bool getboundboxstatus() const { return boundbox_shown_; }
    void setinteractivityfeedbackstatus(bool on) { feedback_ = on; }
    bool getinteractivityfeedbackstatus() const { return feedback_; }
    // The node takes the store and frees the one it had.
    void setvertexanim(SWvertexanim* anim);
    SWvertexanim* getvertexanim() const { return vertexanim_.get(); }

    // The compression value of the bound movable engine mesh; 0 (and no change) without one.
    int32_t getcompression() const;
    void setcompression(int32_t c);

    int32_t GetNumVerts() const { return numverts_; }
    CTvx_Vector* GetOriginalVerts() const { return original_.get(); }
    CTvx_Vector* GetActualVerts() const { return actual_; }
    // An index outside 0 .. count - 1 reads the zero vector or changes nothing.
    CTvx_Vector GetOriginalVert(int32_t i) const;
    void SetOriginalVert(int32_t i, const CTvx_Vector& v);
    CTvx_Vector GetActualVert(int32_t i) const;
    void SetActualVert(int32_t i, const CTvx_Vector& v);

    void filedump(const char*) {}

private:
    void addcatalogue();
    void computeinfo();
    bool hasvertex(int32_t i) const { return i >= 0 && i < numverts_; }

    std::unique_ptr<CTvx_Vector[]> original_;
    // The loaded vertices' share of the world's budget (that of the engine mesh's tree).
    tvx::scene::BudgetShare original_share_{tvx::scene::WorldBudget::Pool::kMemory, "mesh drawings",
                                            "meshes whose loaded vertices do not fit keep no copy to restore"};
    CTvx_Vector* actual_ = nullptr;
    int32_t numverts_ = 0;
    SWmeshinfo info_;
    std::unique_ptr<SWvertexanim> vertexanim_;
    bool boundbox_shown_ = false;
    CTvx_Lines* boundbox_lines_ = nullptr;
    bool feedback_ = true;
    CTvx_Mesh* engine_mesh_ = nullptr;
};
