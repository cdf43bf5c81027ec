// Movable scene-graph nodes: the twins of engine nodes that move, with their transforms, their
// recorded keyframe motions and the motion channels attached to them.
#pragma once

#include "anim/Motion.h"
#include "fileformat/Matrix.h"
#include "fileformat/WeakLink.h"
#include "interact/List.h"
#include "world/MovableLink.h"
#include "world/Node.h"

#include <cstdint>

class CTvx_MotionChannel;
class CTvx_Node;
class SWmovable;

// The head of a channel's links (defined with the channel).
tvx::WeakLinkBase** weak_link_head(CTvx_MotionChannel* channel);

// One channel attached to a node, with the frame it captured when attached.
class SWcontrollernode : public SWlistnode {
public:
    SWcontrollernode(SWmovable* node, CTvx_MotionChannel* channel);

    // None once the channel has been deleted (the entry then leaves its node at once).
    CTvx_MotionChannel* getchannel() const { return channel_.get(); }
    CTvx_Matrix& getframe() { return frame_; }
    const CTvx_Matrix& getframe() const { return frame_; }
    void setframe(const CTvx_Matrix& m) { frame_ = m; }
    SWcontrollernode* getnext() const { return static_cast<SWcontrollernode*>(next); }

private:
    static void channel_died(void* self);

    SWmovable* node_;
    tvx::WeakLink<CTvx_MotionChannel> channel_{&SWcontrollernode::channel_died, this};
    CTvx_Matrix frame_;
};

class SWmovable : public SWnode {
public:
    // Type 1, identity transforms, no motions, no controllers, and the "Transform",
    // "Translation" and "Rotation" properties.
    SWmovable();
    // Dooms and detaches every attached channel and clears every link to the node.
    ~SWmovable() override;

    const CTvx_Matrix& gettransform() const { return transform_; }
    void settransform(const CTvx_Matrix& m) { transform_ = m; }
    const CTvx_Matrix& getcurxform() const { return curxform_; }
    void setcurxform(const CTvx_Matrix& m) { curxform_ = m; }
    const CTvx_Matrix& getglobalxform() const { return globalxform_; }
    void setglobalxform(const CTvx_Matrix& m) { globalxform_ = m; }
    const CTvx_Matrix& getpivot() const { return pivot_; }
    void setpivot(const CTvx_Matrix& m) { pivot_ = m; }
    const CTvx_Matrix& getpendingxform() const { return pending_; }
    void setpendingxform(const CTvx_Matrix& m) { pending_ = m; }
    // The engine node this twin drives (not owned); none until attached.
    CTvx_Node* getmesh() const { return mesh_; }
    virtual void setmesh(CTvx_Node* node) { mesh_ = node; }
    // Sets the engine node and answers the one before.
    CTvx_Node* replacemesh(CTvx_Node* node) {
        CTvx_Node* before = mesh_;
        mesh_ = node;
        return before;
    }

    // How many legacy plays have ended that the motion-completion trigger has not yet taken.
    int32_t getcompletion() const { return completion_; }
    void setcompletion(int32_t n) { completion_ = n; }

    // The product of the transforms of the node and of its movable ancestors, the topmost on the
    // left; nodes that are not movable are skipped.
    static CTvx_Matrix computeglobalxform(SWnode* node);

    SWmotions* getmotions() { return &motions_; }
    SWmotion* getfirstmotion() const { return motions_.getfirst(); }
    SWmotion* getmotion(const char* name) const { return motions_.Get(name); }
    // The node owns the motion.
    void addmotion(SWmotion* m) { motions_.add(m); }
    void removemotion(SWmotion* m) { motions_.remove(m); }
    void cleanmotion(SWmotion* m) {
        if (m) m->clean();
    }

    // A new entry with the channel and an identity frame, after the others.
    SWcontrollernode* addcontroller(CTvx_MotionChannel* channel);
    SWcontrollernode* getcontroller(const CTvx_MotionChannel* channel) const;
    SWcontrollernode* getfirstcontroller() const { return static_cast<SWcontrollernode*>(controllers_.getfirst()); }
    // Deletes the entry (never the channel).
    void removecontroller(SWcontrollernode* entry) { controllers_.remove(entry); }
    void removecontroller(CTvx_MotionChannel* channel) { controllers_.remove(getcontroller(channel)); }
    // Every attached channel is doomed and its entry removed: what the node's death does to the
    // channels that drive it.
    void detachcontrollers();

protected:
    explicit SWmovable(uint8_t type);

private:
    friend tvx::WeakLinkBase** weak_link_head(SWmovable* node);

    void addproperties();

    CTvx_Matrix transform_;
    CTvx_Matrix curxform_;
    CTvx_Matrix globalxform_;
    SWmotions motions_;
    CTvx_Matrix pending_;
    CTvx_Matrix pivot_;
    CTvx_Node* mesh_ = nullptr;
    int32_t completion_ = 0;
    SWlist controllers_;
    // Links bound to this node.
    tvx::WeakLinkBase* links_ = nullptr;
};
