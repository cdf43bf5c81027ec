// The scene node, its record and the walks over sibling chains and their subtrees.
#include "scene/nodes/Node.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/PersistenceBase.h"
#include "scene/nodes/Lines.h"
#include "scene/RenderServices.h"
#include "scene/WorldRootServices.h"

#include <cstring>

// Keeps a scene node's name, matrices and flags, reads and writes them as a record, and walks the
// tree the nodes form. The recursive walks loop over a sibling chain and call themselves on the
// first child node, so the call depth follows the depth of the tree and not the length of a chain.
// TransformRecurse stores the world matrices that nodes such as CTvx_Lines draw with, so it has to
// run before RenderRecurse for changed local matrices to show.
TVX_CONTAINER_FACTORY(CTvx_Node, "NODE");

namespace {

// A file may hang any container under a node; the walks pass over those.
CTvx_Node* first_node_from(CTvx_Container* c) {
    for (; c; c = c->GetNext())
        if (CTvx_Node* n = CTvx_Node::AsNode(c)) return n;
    return nullptr;
}

CTvx_Node* next_node(const CTvx_Node* n) { return first_node_from(n->GetNext()); }
CTvx_Node* first_child_node(const CTvx_Node* n) { return first_node_from(n->GetChild()); }

}  // namespace

CTvx_Node* CTvx_Node::AsNode(CTvx_Container* c) {
    if (!c || !c->HasID(tvx::fourcc("NODE"))) return nullptr;
    // A container can carry the id without being of this class; the cast then gives null and the
    // walks pass over it.
    return dynamic_cast<CTvx_Node*>(c);
}

CTvx_Node::CTvx_Node() {
    AddID(tvx::fourcc("NODE"));
    SetSaveable(true);
}

CTvx_Node::~CTvx_Node() = default;

bool CTvx_Node::Load(CTvx_HunkFile* file) {
    if (!file) return false;
    std::string name;
    file->Get(name);
    // An empty stored name is not set, so a node that had no name still answers null from GetName.
    if (!name.empty()) SetName(name.c_str());
    local_.Load(file);
    uint32_t flags = 0;
    file->Get(flags);
    // Bit 0 drives both flags: 1 hides the node and turns its hit check off, 0 shows it and turns
    // the check on. The other bits are ignored.
    SetHiddenFlag((flags & 1u) != 0, true);
    return file->IsError() == 0;
}

bool CTvx_Node::Save(CTvx_HunkFile* file) {
    if (!file) return false;
    file->Put(GetName());
    local_.Save(file);
    // Only the hidden flag is stored. A check-hit flag set separately is lost, as Load derives it
    // from this bit.
    file->Put(uint32_t(hidden_ ? 1u : 0u));
    return file->IsError() == 0;
}

bool CTvx_Node::GetBoundBox(CTvx_BoundBox&) { return false; }

bool CTvx_Node::Render(tvx::scene::DrawTarget*, tvx::scene::PolygonSink*, tvx::scene::PolygonSink*,
                       const CTvx_Matrix&) {
    return false;
}

CTvx_NodeHit CTvx_Node::HitTest(const CTvx_Matrix&, float, float, float) { return CTvx_NodeHit{}; }

CTvx_Node* CTvx_Node::Find(const char* name) {
    if (!name_ || !name) return nullptr;
    return std::strcmp(name_->c_str(), name) == 0 ? this : nullptr;
}

void CTvx_Node::SetHiddenFlag(bool hidden, bool alsoCheckHit) {
    hidden_ = hidden;
    if (alsoCheckHit) check_hit_ = !hidden;
}

void CTvx_Node::SetName(const char* name) {
    if (name) name_ = name;
}

void CTvx_Node::Move(float x, float y, float z) { local_ = local_ + CTvx_Vector(x, y, z); }

void CTvx_Node::TransformRecurse(const CTvx_Matrix& parent) {
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        // The world matrix has to be set before Transform, where a lines node places its box with
        // it, and before the descent, where the children's matrices build on it.
        n->world_ = parent * n->local_;
        n->Transform();
        if (CTvx_Node* child = first_child_node(n)) child->TransformRecurse(n->world_);
    }
}

namespace {
// The twelve edges of a node's box, drawn as a fresh lines node would draw them (identity world
// matrix, so the view matrix alone) from lines on the stack: boxes cost no allocation per frame.
void render_box(CTvx_Node* n, tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                tvx::scene::PolygonSink*, const CTvx_Matrix& view) {
    const CTvx_BoundBox* box = n->GetBoundBox();
    if (!box || box->IsEmpty()) return;
    tvx::scene::LineFrame frame;
    tvx::scene::RenderServices& renderer = tvx::scene::render_services();
    if (!renderer.BeginLines(frame, device, opaque, view)) return;
    CTvx_Line lines[12];
    tvx::scene::box_edge_lines(*box, lines);
    for (const CTvx_Line& l : lines) renderer.DrawLine(frame, l);
}
}  // namespace

void CTvx_Node::RenderRecurse(tvx::scene::DrawTarget* device, tvx::scene::PolygonSink* opaque,
                              tvx::scene::PolygonSink* transparent, const CTvx_Matrix& view) {
    const tvx::scene::WorldRootServices* root = tvx::scene::world_root_of(this);
    const bool boxes = root && root->GetRenderBoundBoxes();
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        // The result is not looked at: after a node that answers false because it is hidden, the
        // walk still goes on to its box and its children.
        n->Render(device, opaque, transparent, view);
        if (boxes) render_box(n, device, opaque, transparent, view);
        if (CTvx_Node* child = first_child_node(n)) child->RenderRecurse(device, opaque, transparent, view);
    }
}

CTvx_NodeHit CTvx_Node::HitTestRecurse(const CTvx_Matrix& m, float x, float y, float front) {
    CTvx_NodeHit best;
    // The record's default depth of 0 would turn away every hit at a negative depth, so the search
    // starts from the lowest value.
    best.depth = CTvx_NodeHit::kNoHitDepth;
    auto take = [&best](const CTvx_NodeHit& r) {
        // After a hit at -0.7, one at -0.3 replaces it and one at -0.9 does not.
        if (r.hit && best.depth < r.depth) best = r;
    };
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        take(n->HitTest(m, x, y, front));
        if (CTvx_Node* child = first_child_node(n)) take(child->HitTestRecurse(m, x, y, front));
    }
    return best;
}

bool CTvx_Node::GetBoundBoxRec(CTvx_BoundBox& box, const CTvx_Matrix& parent) {
    // Per axis the smallest minimum and the largest maximum over every box found, which is what
    // concatenating each node's box with its next chain's and its subtree's comes to.
    CTvx_BoundBox result;
    bool any = false;
    auto join = [&result, &any](const CTvx_BoundBox& b) {
        // The first box is taken as it is, so the limits of an empty result do not enter the join.
        result = any ? result.Concatenate(b) : b;
        any = true;
    };
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        const CTvx_Matrix m = parent * n->local_;
        CTvx_BoundBox own;
        if (n->GetBoundBox(own)) join(own.Transform(m));
        if (CTvx_Node* child = first_child_node(n)) {
            CTvx_BoundBox sub;
            // The child's walk was given m, so its box comes back in the same frame as this node's
            // transformed one and is joined directly.
            if (child->GetBoundBoxRec(sub, m)) join(sub);
        }
    }
    box = result;
    return any;
}

CTvx_Node* CTvx_Node::FindRecurse(const char* name) {
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        // A node is tried before its subtree, and the subtree before the next sibling; that order
        // decides between equal names.
        if (CTvx_Node* found = n->Find(name)) return found;
        if (CTvx_Node* child = first_child_node(n))
            if (CTvx_Node* found = child->FindRecurse(name)) return found;
    }
    return nullptr;
}

void CTvx_Node::InitRecurse() {
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        n->Init();
        if (CTvx_Node* child = first_child_node(n)) child->InitRecurse();
    }
}

void CTvx_Node::CreateBoundBoxRecurse() {
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        n->CreateBoundBox();
        if (CTvx_Node* child = first_child_node(n)) child->CreateBoundBoxRecurse();
    }
}

void CTvx_Node::FlattenHierarchy() {
    // Moved children join the end of this chain, so the loop reaches and flattens them in turn.
    for (CTvx_Node* n = this; n; n = next_node(n)) {
        CTvx_Node* child = first_child_node(n);
        while (child) {
            // Read before Disconnect takes the child out of the chain this link belongs to.
            CTvx_Node* following = next_node(child);
            // For a chain a, b, c of parent, child and grandchild, b becomes a * b here; when the
            // outer loop reaches b, c becomes (a * b) * c, so each keeps its place relative to the
            // list's parent.
            child->local_ = n->local_ * child->local_;
            child->Disconnect();
            n->Add(child);
            child = following;
        }
    }
}
