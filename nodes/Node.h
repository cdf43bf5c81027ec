// Nodes of the interactivity scene graph: the twins of the engine's nodes, meshes and cameras
// that events, actions and expressions address by name or id.
#pragma once

#include "fileformat/HandleTable.h"
#include "interact/events/EventNode.h"
#include "interact/values/Properties.h"
#include "fileformat/Text.h"
#include "scene/nodes/TwinHost.h"

#include <cstdint>
#include <cstdio>

class CTvx_HunkFile;
class CTvx_Node;
class SWnodehost;

namespace tvx::nodes {
// Type bits.
constexpr uint8_t kNodeMovable = 1;
constexpr uint8_t kNodeHotspot = 2;
constexpr uint8_t kNodeSelection = 4;
constexpr uint8_t kNodeRoot = 16;
constexpr uint8_t kNodeMesh = 32;
constexpr uint8_t kNodeCamera = 64;
constexpr uint8_t kNodeLight = 128;
}  // namespace tvx::nodes

class SWnode;
// A visitor of nodes, with two arguments of the caller's own.
using SWvisitor = void (*)(SWnode* node, void* a, void* b);

class SWnode : public SWproperties2, public tvx::scene::Twin, public tvx::interact::EventNode {
public:
    // The handle Java knows the object by: 0 until it is first handed to Java; given back when
    // the object goes.
    tvx::HandleMember& javahandle() { return javahandle_; }
    // A node without a name, id 0, type 0, carrying its mirrored "Name" property.
    SWnode();
    // Destroys the whole subtree and leaves its parent's chain.
    ~SWnode() override;

    SWnode* getparent() const { return parent_; }
    SWnode* getoriginalparent() const { return original_parent_; }
    void setoriginalparent(SWnode* p) { original_parent_ = p; }
    SWnode* getfirstchild() const { return first_child_; }
    SWnode* getnextsibling() const { return next_sibling_; }
    int32_t getnumchildren() const { return num_children_; }
    // The child at the index along the chain, from 0; none at or past the child count.
    SWnode* getchild(int32_t index) const;
    // -1 for a root; otherwise the number of nodes above minus one (a child of the root is 0).
    int32_t getlevel() const;
    uint8_t gettype() const { return type_; }
    int32_t getid() const { return id_; }
    void setid(int32_t id) { id_ = id; }
    const char* getname() const { return name_.get(); }
    // Sets every value of the "Name" property, so the node takes the name at once and a property
    // reset returns it to this name.
    void setname(const char* name);
    // Whether the node is offered to end users (a byte, true after construction). The scene
    // loaders clear it for attach points; nothing in the scene graph reads it.
    void setendusersvisibility(bool visible) { visible_to_end_users_ = visible ? 1 : 0; }
    bool isvisibletoendusers() const { return visible_to_end_users_ != 0; }

    // Makes this node the last child of parent (no parent: nothing). The node must be in no tree.
    void add(SWnode* parent);
    // Puts x directly after this node in its parent's chain (this node must have a parent),
    // taking x out of any tree it is in first. Nothing for no x, or for x at or above this node.
    void insertsibling(SWnode* x);
    // Detaches the node with its whole subtree; a node without a parent is left alone.
    void removeall();
    // Detaches the node alone: its children, in order, go to the end of the former parent's
    // chain. A node without a parent is left alone.
    void remove();
    // Removing a property keeps its own name beside the tree edit.
    using SWproperties2::remove;
    // The first node upwards from this one (itself included) with the root bit; none without.
    SWnode* getroot();
    // Depth first from this node, a node before its children: the first whose name equals the
    // text exactly. None for no text; unnamed nodes never match.
    SWnode* findbyname(const char* name);
    // Depth first from this node: the first whose id equals the value.
    SWnode* findbyid(int32_t id);
    // Depth first from this node: the first movable node whose engine node is the given one.
    SWnode* findbymesh(const CTvx_Node* mesh);

    // Visits the subtree from this node, a node before its children, children in chain order.
    // Walks without recursion; each node is visited through `visit`.
    virtual void dispatch(SWvisitor fn, void* a, void* b);
    // Visits this node alone.
    virtual void execute(SWvisitor fn, void* a, void* b) { fn(this, a, b); }

    // Reads an "SMBK" record (named key ranges for the first motion of named movable nodes);
    // called on the root. False as soon as the reader reports an error.
    bool LoadSubMotions(CTvx_HunkFile* file);

    // Writes the subtree as an outline indented by `level` blanks per node.
    void dump(FILE* out, int32_t level);
    void print() { dump(stdout, 0); }
    void print(FILE* out) { dump(out, 0); }

    // The node after `node` in a depth-first walk of the subtree under `top`, or none. Walks
    // without recursion, so a deep tree from a file cannot exhaust the stack.
    static SWnode* nextinsubtree(SWnode* node, const SWnode* top);

protected:
    explicit SWnode(uint8_t type) : SWnode() { type_ = type; }
    // The variable the "Name" property mirrors, for a kind of node that binds its name otherwise.
    tvx::Text* namestorage() { return &name_; }
    // One node's turn in a dispatch walk; answers whether the walk goes on into its children.
    // A node that stands for others (a named selection) hands the visit on instead.
    virtual bool visit(SWvisitor fn, void* a, void* b) {
        fn(this, a, b);
        return true;
    }

private:
    SWnode* parent_ = nullptr;
    SWnode* original_parent_ = nullptr;
    SWnode* first_child_ = nullptr;
    // Kept so that appending a child does not walk the chain (trees come from files).
    SWnode* last_child_ = nullptr;
    SWnode* next_sibling_ = nullptr;
    int32_t num_children_ = 0;
    tvx::Text name_;
    int32_t id_ = 0;
    uint8_t type_ = 0;
    uint8_t visible_to_end_users_ = 1;
    tvx::HandleMember javahandle_;
};

// The root of a world's tree; nodes reach their world through it.
class SWrootnode : public SWnode {
public:
    explicit SWrootnode(SWnodehost* host);
    SWnodehost* gethost() const { return host_; }

private:
    SWnodehost* host_;
};

namespace tvx::nodes {
// The node an event or the event host names (none stays none): every event node is a scene-graph
// node.
inline SWnode* node_of(tvx::interact::EventNode* node) { return static_cast<SWnode*>(node); }
}  // namespace tvx::nodes
