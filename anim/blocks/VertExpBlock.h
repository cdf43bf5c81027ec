// The vertex expression block ("VEBK"): the container whose records carry the per-frame vertex
// paths of a world's meshes. It holds no frames itself; the codecs hand each record's frames to
// the mesh node it names.
#pragma once

#include "fileformat/records/Container.h"
#include "mediadecode/Codec.h"
#include "nodes/MovableLink.h"

class CTvx_HunkFile;
class SWmeshnode;
class SWanimhost;

class CTvx_VertExpBlock : public CTvx_Container, public SWcodecTargetObject {
public:
    static constexpr SWcodecTarget::Kind kCodecTargetKind = SWcodecTarget::Kind::VertexBlock;
    // Class id "VEBK", save priority 125, not saveable; no world and no mesh node.
    CTvx_VertExpBlock();
    ~CTvx_VertExpBlock() override = default;

    // Offers each record to the world's codecs; other tags are skipped whole. True at "END ";
    // false without a world (nothing is read), on a record whose fixed fields cannot be read, or
    // on a reader that failed.
    bool Load(CTvx_HunkFile* file) override;

    SWanimhost* GetWorld() const { return world_; }
    void SetWorld(SWanimhost* world) { world_ = world; }
    // The mesh node of the last animation attached; none once that node is gone.
    SWmeshnode* GetMeshNode() const;
    void SetMeshNode(SWmeshnode* node);
    // Set by a codec whose record's fixed fields could not be read.
    void SetRecordFailed() { record_failed_ = true; }

private:
    SWanimhost* world_ = nullptr;
    tvx::nodes::MovableLink mesh_;
    bool record_failed_ = false;
};
