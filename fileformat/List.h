// The intrusive doubly linked list that most collections of the viewer derive from: the links
// live in the elements and the list owns them.
#pragma once

#include <cstdint>

class SWlistnode {
public:
    SWlistnode() = default;
    SWlistnode(const SWlistnode&) = delete;
    SWlistnode& operator=(const SWlistnode&) = delete;
    // Derived elements release their payload here; the list destroys elements only through it.
    virtual ~SWlistnode() = default;

    SWlistnode* next = nullptr;
    SWlistnode* previous = nullptr;
};

class SWlist {
public:
    SWlist() = default;
    SWlist(const SWlist&) = delete;
    SWlist& operator=(const SWlist&) = delete;
    // Destroys every node.
    virtual ~SWlist();

    // Insertion takes ownership of a node that belongs to no list (cut it from its list first).
    void add(SWlistnode* node);
    void addafter(SWlistnode* node, SWlistnode* other);
    void addbefore(SWlistnode* node, SWlistnode* other);
    // Unlinks and destroys; a node that is not in this list (or null) is left alone.
    void remove(SWlistnode* node);
    // Unlinks without destroying and clears the node's links; ownership passes to the caller.
    // A node that is not in this list (or null) is left alone.
    void cut(SWlistnode* node);

    SWlistnode* getfirst() const { return first; }
    SWlistnode* getlast() const { return last; }
    int32_t getnumelements() const { return count; }

protected:
    SWlistnode* first = nullptr;
    SWlistnode* last = nullptr;
    int32_t count = 0;

private:
    // Answers whether the node was in the list.
    bool unlink(SWlistnode* node);
};
