// What the scene-graph nodes ask of the world whose tree holds them. The world's node composer
// implements it; a node reaches it through the root of its tree (SWrootnode::gethost()).
#pragma once

class CTvx_Object;
class SWcameranode;
class SWnode;
class SWrootnode;

class SWnodehost {
public:
    // The top of the node tree.
    virtual SWrootnode* getrootnode() = 0;
    // The engine's root container, which holds the engine nodes at the top level; none before a
    // file has loaded.
    virtual CTvx_Object* getobj() = 0;
    // Composes the node and its subtree at once, as the frame does, without the node's own channels.
    virtual void composesubtree(SWnode* node) = 0;
    // The camera the world's first window looks through; none without a window or camera.
    virtual SWcameranode* getfirstwindowcamera() = 0;

protected:
    ~SWnodehost() = default;
};
