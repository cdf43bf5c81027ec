// The motion expression block: its record loop, its registry factory, and the node lookups the
// motion codecs share.
#include "anim/blocks/MotExpBlock.h"

#include "anim/Limits.h"
#include "anim/blocks/MotKeyInfo.h"
#include "fileformat/io/Bytes.h"
#include "fileformat/records/HunkFile.h"
#include "fileformat/records/Records.h"
#include "mediadecode/Codec.h"
#include "scene/nodes/Movable.h"
#include "scene/nodes/Node.h"
#include "nodes/Movable.h"
#include "nodes/Node.h"
#include "anim/AnimHost.h"

namespace {
// Where the block stands among the world's containers when they are ordered for writing.
constexpr int32_t kMotExpBlockPriority = 150;
}  // namespace

TVX_CONTAINER_FACTORY(CTvx_MotExpBlock, "MEBK");

CTvx_MotExpBlock::CTvx_MotExpBlock() : frame_limit_(tvx::anim::kMaxMotionFrames) {
    AddID(tvx::fourcc("MEBK"));
    SetPriority(kMotExpBlockPriority);
    SetSaveable(false);
}

CTvx_MotExpBlock::~CTvx_MotExpBlock() = default;

bool CTvx_MotExpBlock::Load(CTvx_HunkFile* file) {
    // Only the motion link gives the block its world, and with it the registry and the nodes.
    if (!file || !world_ || !world_->getcodecs()) return false;
    SWcodecs* codecs = world_->getcodecs();
    return tvx::walk_records(file, [&](uint32_t tag) {
        if (codecs->loadfilter(tag, file, SWcodecTarget::of(this)))
            return file->IsError() != 0 ? tvx::RecordStep::Stop : tvx::RecordStep::Read;
        if (tag != tvx::fourcc("KSTI")) return tvx::RecordStep::Skip;
        file->SkipType();
        CTvx_HunkFile sub(file);
        CTvx_MotKeyInfo info;
        info.Load(&sub);
        info.Apply(motion_);
        return tvx::RecordStep::Read;
    });
}

int32_t tvx::anim::engine_keyframes(const SWmovable* node) {
    CTvx_Node* engine = node ? node->getmesh() : nullptr;
    if (!engine) return 0;
    const uint32_t id = engine->GetID();
    if (id != fourcc("MMES") && id != fourcc("CMRA") && id != fourcc("DMMY") && id != fourcc("BNEY") &&
        id != fourcc("PSDY"))
        return 0;
    const auto* movable = dynamic_cast<const CTvx_Movable*>(engine);
    return movable ? movable->getkeyframes() : 0;
}

SWmovable* tvx::anim::find_movable(SWanimhost* world, int32_t id, SWnode** found) {
    SWnode* node = world && world->getrootnode() ? world->getrootnode()->findbyid(id) : nullptr;
    if (found) *found = node;
    if (!node || !(node->gettype() & tvx::nodes::kNodeMovable)) return nullptr;
    return static_cast<SWmovable*>(node);
}
