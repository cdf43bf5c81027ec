// Named selections: one name for a group of existing nodes, so that an action aimed at the
// selection reaches every member.
#pragma once

#include "fileformat/List.h"
#include "nodes/Node.h"

#include <cstdint>

class CTvx_HunkFile;
class SWworld;

// One member of a selection (the node is not owned).
class SWmns_node : public SWlistnode {
public:
    explicit SWmns_node(SWnode* node) : node_(node) {}
    SWnode* getnode() const { return node_; }
    void setnode(SWnode* node) { node_ = node; }
    SWmns_node* getnext() const { return static_cast<SWmns_node*>(next); }

private:
    SWnode* node_;
};

class SWnamedselection : public SWnode {
public:
    // Type 4, no members.
    SWnamedselection();

    // Reads an "NSCN" record: name, id, then member ids looked up from the world's root; ids
    // that find no node are skipped, and the ids end at the first read error. Answers true.
    bool Load(SWworld* world, CTvx_HunkFile* file);

    // Appends the node unless it is a member already; answers its entry (none for no node). It
    // hides the tree placement, which callers reach as SWnode::add.
    SWmns_node* add(SWnode* node);
    SWmns_node* get(const SWnode* node) const;
    SWmns_node* getfirst() const { return static_cast<SWmns_node*>(members_.getfirst()); }
    int32_t getnummembers() const { return members_.getnumelements(); }
    void remove(SWnode* node);
    void remove(SWmns_node* entry);

    // Each member in list order is executed; the selection itself is not.
    void execute(SWvisitor fn, void* a, void* b) override;

protected:
    // A walk that reaches the selection dispatches each member (with its subtree) instead and
    // does not go into the selection's own children.
    bool visit(SWvisitor fn, void* a, void* b) override;

private:
    // Hands the call to every member. A selection already being expanded within the outermost
    // forwarding is not expanded again, so selections that contain each other (or the root)
    // neither recurse without end nor multiply the work.
    void forward(SWvisitor fn, void* a, void* b, bool dispatch);

    SWlist members_;
    uint64_t expansion_ = 0;
};
