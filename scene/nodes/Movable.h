// The movable mixin of the twin-bound nodes (movable mesh, dummy, bone, camera): the node id and
// keyframe count of the movable record, the twin and the world it is bound to, and the binding
// that makes a loaded node part of the interactivity scene graph.
#pragma once

#include "scene/nodes/TwinHost.h"

#include <cstdint>

class CTvx_HunkFile;
class CTvx_Node;

class CTvx_Movable {
public:
    CTvx_Movable() = default;
    virtual ~CTvx_Movable() = default;

    // The 8-byte movable record. A short record sets the keyframe count to 0 and answers false;
    // the node id read stays.
    bool Load(CTvx_HunkFile* file);
    void setkeyframes(int32_t n) { keyframes_ = n; }
    int32_t getkeyframes() const { return keyframes_; }
    int32_t getID() const { return id_; }
    void setID(int32_t id) { id_ = id; }

    // The twin and its world, set together by the world's container link before the node loads.
    void SetTwin(tvx::scene::Twin* twin, tvx::scene::TwinHost* host) {
        twin_ = twin;
        host_ = host;
    }
    tvx::scene::Twin* GetTwin() const { return twin_; }
    tvx::scene::TwinHost* GetHost() const { return host_; }
    // Whether the node is bound: only then does it touch twin or world.
    bool IsBound() const { return twin_ && host_; }

protected:
    // The decimal file version: the world's when bound, else the reader's own digits.
    uint32_t load_version(const CTvx_HunkFile* file) const;
    // Raises the world's initialised flag when bound.
    void mark_initialised() const;
    // Binds the twin at the end of the node's record (the steps every movable node shares, up to
    // the global transform). `hide_attach_point` makes a twin named like the sub-world attach
    // point invisible to end users, between finding the parent and the global transform. A plain
    // binding (the particle-system node's) gives the twin no motion and keeps its local pivot.
    void bind_twin(CTvx_Node* node, bool hide_attach_point, bool plain = false);
    // The sub-records of a dummy or bone ("NODE", "MMOV") up to "END " or the record's end; the
    // results of the two readers are not looked at.
    void read_node_records(CTvx_Node* node, CTvx_HunkFile* file);
    // The twin of the node's parent container: the twin named like a "NODE" parent, else null
    // (the root is then the caller's to choose).
    tvx::scene::Twin* parent_twin(CTvx_Node* node) const;

private:
    int32_t spare_ = 0;  // kept for the record layout's sake; nothing reads it
    int32_t id_ = -1;
    int32_t keyframes_ = 0;
    tvx::scene::Twin* twin_ = nullptr;
    tvx::scene::TwinHost* host_ = nullptr;
};

namespace tvx::scene {
// The name of the dummy a merged sub-world hangs under; hidden from end users.
inline constexpr const char kSubWorldAttachPoint[] = "11Fof80Ekdsihlr19";
}  // namespace tvx::scene
