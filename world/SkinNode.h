// An entry of the world's mesh list: one mesh node whose skin the world keeps.
#pragma once

#include "fileformat/List.h"

class SWmeshnode;

class SWskinnode : public SWlistnode {
public:
    explicit SWskinnode(SWmeshnode* n) : node(n) {}
    SWskinnode* getnext() const { return static_cast<SWskinnode*>(next); }

    SWmeshnode* node;  // not owned
};
