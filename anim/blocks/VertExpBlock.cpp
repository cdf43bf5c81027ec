// The vertex expression block's identity and its record loop.
#include "anim/blocks/VertExpBlock.h"

#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "mediadecode/Codec.h"
#include "nodes/MeshNode.h"
#include "anim/AnimHost.h"

namespace {
// Where the block stands among the world's containers when they are ordered for writing.
constexpr int32_t kVertExpBlockPriority = 125;
}  // namespace

CTvx_VertExpBlock::CTvx_VertExpBlock() {
    AddID(tvx::fourcc("VEBK"));
    SetPriority(kVertExpBlockPriority);
    SetSaveable(false);
}

SWmeshnode* CTvx_VertExpBlock::GetMeshNode() const { return static_cast<SWmeshnode*>(mesh_.get()); }

void CTvx_VertExpBlock::SetMeshNode(SWmeshnode* node) { mesh_.set(node); }

bool CTvx_VertExpBlock::Load(CTvx_HunkFile* file) {
    // Outside a world's tree no motion link gave the block its world: the payload is left to
    // the caller to skip.
    SWcodecs* codecs = world_ ? world_->getcodecs() : nullptr;
    if (!file || !codecs) return false;
    const SWcodecTarget target = SWcodecTarget::of(this);
    return tvx::walk_records(file, [&](uint32_t tag) {
        if (!codecs->loadfilter(tag, file, target)) return tvx::RecordStep::Skip;
        return record_failed_ || file->IsError() != 0 ? tvx::RecordStep::Stop : tvx::RecordStep::Read;
    });
}
