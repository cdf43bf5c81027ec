// Movable scene-graph nodes: the twins of engine nodes that move, with their transforms, their
// recorded keyframe motions and the motion channels attached to them.
#pragma once

#include "nodes/Controller.h"
#include "nodes/Motion.h"
#include "fileformat/math/Matrix.h"
#include "fileformat/WeakLink.h"
#include "fileformat/List.h"
#include "nodes/MovableLink.h"
#include "nodes/Node.h"
#include "scene/mesh/SkinBone.h"

#include <cstdint>

class CTvx_Node;
class CTvx_Quaternion;
class SWmovable;
class SWnodehost;

namespace tvx::nodes {
// Translation lock bits of a movable node.
constexpr uint8_t kLockX = 1;
constexpr uint8_t kLockY = 2;
constexpr uint8_t kLockZ = 4;
// What getdummytype answers.
constexpr int32_t kDummyNotADummy = 1;
constexpr int32_t kDummyPlain = 2;
constexpr int32_t kDummyParticles = 4;
}  // namespace tvx::nodes

// One channel attached to a node, with the frame it captured when attached.
class SWcontrollernode : public SWlistnode {
public:
    SWcontrollernode(SWmovable* node, SWcontroller* channel);

    // None once the channel has been deleted (the entry then leaves its node at once). The
    // animation layer takes its channel back from it.
    SWcontroller* getchannel() const { return channel_.get(); }
    CTvx_Matrix& getframe() { return frame_; }
    const CTvx_Matrix& getframe() const { return frame_; }
    void setframe(const CTvx_Matrix& m) { frame_ = m; }
    SWcontrollernode* getnext() const { return static_cast<SWcontrollernode*>(next); }

private:
    static void channel_died(void* self);

    SWmovable* node_;
    tvx::WeakLink<SWcontroller> channel_{&SWcontrollernode::channel_died, this};
    CTvx_Matrix frame_;
};

class SWmovable : public SWnode, public tvx::scene::SkinBone {
public:
    // Type 1, identity transforms, no motions, no controllers, and the "Transform",
    // "Translation" and "Rotation" properties.
    SWmovable();
    // A fresh movable holding copies of the source's motions; transforms, name and id are the
    // copier's to set (the mesh and camera copies do).
    explicit SWmovable(const SWmovable* source);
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
    // The parent's transform in world times the transform, kept by the node frame.
    const CTvx_Matrix& gettransformworld() const { return transformworld_; }
    void settransformworld(const CTvx_Matrix& m) { transformworld_ = m; }
    // Rotation the user's trackball dragging accumulated since the last frame.
    const CTvx_Matrix& getarcballmatrix() const { return arcball_; }
    void setarcballmatrix(const CTvx_Matrix& m) { arcball_ = m; }
    // Marks the trackball rotation as pending; the node frame applies and clears it.
    void setarcball() { arcball_pending_ = true; }
    bool getarcball() const { return arcball_pending_; }
    void cleararcball() { arcball_pending_ = false; }
    // The global transform built from local transforms alone (the legacy controller's).
    const CTvx_Matrix& getbaseglobalxform() const { return baseglobalxform_; }
    void setbaseglobalxform(const CTvx_Matrix& m) { baseglobalxform_ = m; }
    // Translation lock bits (kLockX, kLockY, kLockZ).
    uint8_t getlockbits() const { return lock_bits_; }
    void setlockbits(uint8_t bits) { lock_bits_ = bits; }
    // The engine node's local matrix as loaded; only the scene loaders write it.
    void setreferencematrix(const CTvx_Matrix& m) { reference_ = m; }
    // Sets every value of "Transform" (initial, current and previous), so the transform takes it
    // at once and a property reset returns to it.
    void settransforminitialvalue(const CTvx_Matrix& m);

    // The translation part of the transform.
    CTvx_Vector gettranslation() const { return transform_.gettranslation(); }
    void settranslation(const CTvx_Vector& v) { transform_.settranslation(v); }
    // The transform becomes the rotation, keeping its translation.
    void setrotation(const CTvx_Quaternion& q);
    void setrotation(const CTvx_Matrix& m);
    // Adds the vector to the transform's translation.
    void translateworld(const CTvx_Vector& v);
    // Moves the node by the vector turned by the frame's rotation part.
    void translateframe(const CTvx_Vector& v, const CTvx_Matrix& frame);
    // Turns the node about its own position in its parent's axes.
    void rotateworld(const CTvx_Matrix& r);
    // Multiply into the pending move (pending := pending x R) and compose the node and its
    // subtree at once through the world of its root, so the move shows before the next frame.
    // Outside a world's tree the move only waits in the pending transform.
    void rotate(const CTvx_Matrix& r);
    void rotate(const CTvx_Quaternion& q);
    // Radians about axis 0 (x), 1 (y) or 2 (z).
    void rotate(float angle, short axis);
    void translate(const CTvx_Vector& v);
    // The product of the pivots of the node and of its movable ancestors, the topmost on the left.
    CTvx_Matrix getpivotworld() const;
    // Whether the engine node is drawn: a mesh or a bone.
    bool hasvisual() const;

    // The engine node this twin drives (not owned); none until attached.
    CTvx_Node* getmesh() const { return mesh_; }
    virtual void setmesh(CTvx_Node* node) { mesh_ = node; }
    // Sets the engine node and answers the one before.
    CTvx_Node* replacemesh(CTvx_Node* node) {
        CTvx_Node* before = mesh_;
        mesh_ = node;
        return before;
    }

    // Hides or shows the engine node (its hit testing follows) and remembers the state.
    void sethidestatus(bool hidden);
    // The engine node's hidden flag; false without an engine node.
    bool gethidestatus() const;
    // The engine node back to the hide state it was loaded with, when it differs.
    void resethidestatus();
    bool getinitialhidestatus() const { return initial_hidden_; }
    // 1 for roots, meshes and cameras; else 4 for a particle system's node; else 2.
    int32_t getdummytype() const;

    // The channels Java-driven moves run on, the animation layer's XYZ channels; none until the
    // simulation is prepared.
    SWcontroller* getrotationchannel() const { return rotation_channel_; }
    SWcontroller* gettranslationchannel() const { return translation_channel_; }
    // Set by the simulation's preparation; cleared by its stop, which deletes the channels.
    void setrotationchannel(SWcontroller* c) { rotation_channel_ = c; }
    void settranslationchannel(SWcontroller* c) { translation_channel_ = c; }

    // How many legacy plays have ended that the motion-completion trigger has not yet taken.
    int32_t getcompletion() const { return completion_; }
    void setcompletion(int32_t n) { completion_ = n; }

    // The product of the transforms of the node and of its movable ancestors, the topmost on the
    // left; nodes that are not movable are skipped.
    static CTvx_Matrix computeglobalxform(SWnode* node);

    // Moves the node (and its engine node) under a new parent; the root or none means the top
    // level. With keep_world the node keeps its place in the world, and with set_initial that
    // placement also becomes the "Transform" initial value.
    void addmovable(SWnodehost* world, SWnode* parent, bool keep_world, bool set_initial);
    // Moves the node under a new parent directly after a sibling, keeping its place in the world.
    // A parent that is neither the root nor movable leaves everything as it was.
    void insert(SWnodehost* world, SWnode* parent, SWnode* sibling);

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
    SWcontrollernode* addcontroller(SWcontroller* channel);
    SWcontrollernode* getcontroller(const SWcontroller* channel) const;
    SWcontrollernode* getfirstcontroller() const { return static_cast<SWcontrollernode*>(controllers_.getfirst()); }
    // Deletes the entry (never the channel).
    void removecontroller(SWcontrollernode* entry) { controllers_.remove(entry); }
    void removecontroller(SWcontroller* channel) { controllers_.remove(getcontroller(channel)); }
    // Every attached channel is doomed and its entry removed: what the node's death does to the
    // channels that drive it.
    void detachcontrollers();

protected:
    explicit SWmovable(uint8_t type);
    // A copy of the source's motions for a subclass of the given type.
    SWmovable(uint8_t type, const SWmovable* source);
    // Both hide states at once, as binding an engine node that carries its own takes them.
    void sethidestates(bool hidden) { hidden_ = initial_hidden_ = hidden; }

private:
    friend tvx::WeakLinkBase** weak_link_head(SWmovable* node);

    void addproperties();
    // The engine node moves to the new engine parent (none: the world's top level) before
    // `sibling`'s engine node's successor, or last when there is no such sibling.
    void moveengine(SWnodehost* world, CTvx_Node* engine_parent, SWnode* sibling);

    CTvx_Matrix transform_;
    CTvx_Matrix curxform_;
    CTvx_Matrix globalxform_;
    SWmotions motions_;
    CTvx_Matrix pending_;
    CTvx_Matrix pivot_;
    CTvx_Matrix arcball_;
    bool arcball_pending_ = false;
    CTvx_Matrix transformworld_;
    CTvx_Node* mesh_ = nullptr;
    bool hidden_ = false;
    bool initial_hidden_ = false;
    // Owned by the world's channel list; only the simulation's preparation and stop set them.
    SWcontroller* rotation_channel_ = nullptr;
    SWcontroller* translation_channel_ = nullptr;
    int32_t completion_ = 0;
    uint8_t lock_bits_ = 0;
    CTvx_Matrix baseglobalxform_;
    // Loaded local matrix of the engine node; kept for the loaders, read by nothing here.
    [[maybe_unused]] CTvx_Matrix reference_;
    SWlist controllers_;
    // Links bound to this node.
    tvx::WeakLinkBase* links_ = nullptr;
};

namespace tvx::nodes {
// The node as a movable one, or none when it is none or not movable.
inline SWmovable* as_movable(SWnode* node) {
    return node && (node->gettype() & kNodeMovable) ? static_cast<SWmovable*>(node) : nullptr;
}
// The node a skin's bone link holds: every skin bone is a movable node.
inline SWmovable* bone_node(tvx::scene::SkinBone* bone) { return static_cast<SWmovable*>(bone); }
}  // namespace tvx::nodes
