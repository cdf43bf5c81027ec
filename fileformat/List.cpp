// The intrusive list.
#include "fileformat/List.h"

// Keeps nodes in a doubly linked chain through their own links, updating both ends and the count
// with each change. Insertion without a neighbour falls back to appending, while remove and cut
// share unlink and differ in whether the node is deleted or handed back.
SWlist::~SWlist() {
    SWlistnode* n = first;
    while (n) {
        // Read before the delete, which destroys the link along with the node.
        SWlistnode* following = n->next;
        delete n;
        n = following;
    }
}

void SWlist::add(SWlistnode* node) {
    if (!node) return;
    node->next = nullptr;
    node->previous = last;
    if (last)
        last->next = node;
    else
        first = node;
    last = node;
    ++count;
}

void SWlist::addafter(SWlistnode* node, SWlistnode* other) {
    if (!node) return;
    // Past this test other has a successor, so other->next can be dereferenced below. That other
    // belongs to this list is a precondition, not checked.
    if (!other || other == last) {
        add(node);
        return;
    }
    node->previous = other;
    node->next = other->next;
    other->next->previous = node;
    other->next = node;
    ++count;
}

void SWlist::addbefore(SWlistnode* node, SWlistnode* other) {
    if (!node) return;
    if (!other) {
        add(node);
        return;
    }
    node->next = other;
    node->previous = other->previous;
    if (other->previous)
        other->previous->next = node;
    else
        first = node;
    other->previous = node;
    ++count;
}

// Takes linear time except for the first node. The node's own links stay as they were, so cut
// clears them afterwards.
bool SWlist::unlink(SWlistnode* node) {
    if (!node || !first) return false;
    SWlistnode* successor = node->next;
    if (node == first) {
        first = successor;
        if (successor)
            successor->previous = nullptr;
        else
            last = nullptr;
    } else {
        // The predecessor is found from the front, which is also the membership test: a node
        // of another list (or of none) is never reached.
        SWlistnode* p = first;
        while (p && p->next != node) p = p->next;
        if (!p) return false;
        p->next = successor;
        if (successor)
            successor->previous = p;
        else
            last = p;
    }
    --count;
    return true;
}

void SWlist::remove(SWlistnode* node) {
    if (unlink(node)) delete node;
}

void SWlist::cut(SWlistnode* node) {
    if (!unlink(node)) return;
    node->next = nullptr;
    node->previous = nullptr;
}
