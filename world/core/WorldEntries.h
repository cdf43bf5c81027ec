// The entries of the world's own lists: each holds one pointer it does not own, except the file
// entry, which owns its path. Destroying an entry never touches what it points at.
#pragma once

#include "fileformat/List.h"
#include "fileformat/Text.h"

class CTvx_Sound;
class SWmeshnode;
class SWnode;

// A sound that a queued operation (initialise, play, stop, remove) is for.
class asyn_i_node : public SWlistnode {
public:
    explicit asyn_i_node(CTvx_Sound* sound) : sound(sound) {}
    asyn_i_node* getnext() const { return static_cast<asyn_i_node*>(next); }
    CTvx_Sound* sound;
};

// A node whose place in the hierarchy a stop of the simulation restores.
class SWresetHnode : public SWlistnode {
public:
    explicit SWresetHnode(SWnode* node) : node(node) {}
    SWnode* node;
};

// A mesh node whose skin the world keeps.
class SWskinnode : public SWlistnode {
public:
    explicit SWskinnode(SWmeshnode* node) : node(node) {}
    SWmeshnode* node;
};

// A file the world deletes when it goes.
class TRemoveFileNode : public SWlistnode {
public:
    explicit TRemoveFileNode(const char* path) : path(tvx::copy_text(path)) {}
    TRemoveFileNode* getnext() const { return static_cast<TRemoveFileNode*>(next); }
    tvx::Text path;
};
