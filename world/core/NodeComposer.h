// The world's node composer: it composes the scene graph into the nodes' current, global and
// world transforms, each frame and whenever a node moves outside the frame, and copies them to the
// engine nodes. It is the host the scene-graph nodes reach through their root; what else they ask
// (the root, the root container, the first window's camera) it answers from the world's parts.
#pragma once

#include "nodes/NodeHost.h"

#include <memory>

class CTvx_Object;
class SWcameranode;
class SWmovable;
class SWnode;
class SWrootnode;
class SWwindow;

namespace tvx::world {

class Windows;

class NodeComposer final : public SWnodehost {
public:
    // The root node and the root container are the world's, which makes and replaces them while
    // this composer lives; the arcball's drag turns a node as the camera of the window of the
    // last drag sees it.
    NodeComposer(const std::unique_ptr<SWrootnode>& root, const std::unique_ptr<CTvx_Object>& obj,
                 const Windows& windows, SWwindow* const& lastmousewindow);
    NodeComposer(const NodeComposer&) = delete;
    NodeComposer& operator=(const NodeComposer&) = delete;

    SWrootnode* getrootnode() override { return root_.get(); }
    CTvx_Object* getobj() override { return obj_.get(); }
    // A node moved outside the frame step shows at once: composenodes with skip.
    void composesubtree(SWnode* node) override { composenodes(node, true); }
    SWcameranode* getfirstwindowcamera() override;

    // Composes the node and its subtree, a node after its parent. Without skip, each movable's
    // playing channels compose their moves first and doomed channels release their sequences
    // (and leave the node when they ask to), and a pending arcball drag is applied; skip leaves
    // the channels and the arcball alone and only applies pending changes and derives the
    // transforms. True when something visible changed: a playing channel moved, or a particle
    // system has live particles (never with skip).
    bool composenodes(SWnode* node, bool skip);
    // Copies the current transforms of the node's subtree to the engine nodes (cameras keep
    // their own).
    void movenodes(SWnode* node);

private:
    // One node's part of the composition (its subtree is the caller's walk); true when it changed.
    bool composenode(SWnode* node, bool skip);
    // The arcball step (unless skipped) and the current, global, base global and world
    // transforms of a node that no legacy controller finalises.
    void composetransforms(SWmovable* node, bool skip);

    const std::unique_ptr<SWrootnode>& root_;
    const std::unique_ptr<CTvx_Object>& obj_;
    const Windows& windows_;
    SWwindow* const& lastmousewindow_;
};

}  // namespace tvx::world
