// The motion link and its reaction to the interactivity and motion expression blocks joining the
// tree.
#include "world/core/MotionLink.h"

#include "anim/blocks/MotExpBlock.h"
#include "anim/blocks/VertExpBlock.h"
#include "fileformat/io/Bytes.h"
#include "world/core/SimulationInterface.h"
#include "world/core/World.h"

namespace {
constexpr uint32_t kAttachedFrom[] = {tvx::fourcc("MEBK"), tvx::fourcc("SMTN"), tvx::fourcc("VEBK")};
}  // namespace

CTvx_TarvMotionLink::CTvx_TarvMotionLink(SWworld* world) : world_(world) { AddID(tvx::fourcc("5PTS")); }

CTvx_TarvMotionLink::~CTvx_TarvMotionLink() = default;

void CTvx_TarvMotionLink::SubscribeAll() {
    for (uint32_t id : kAttachedFrom) Subscribe(tvx::kMsgAttached, id);
}

int32_t CTvx_TarvMotionLink::MessageHandler(int32_t message, int32_t, void*, CTvx_Container* sender) {
    if (message != tvx::kMsgAttached || !sender) return 0;
    // The block learns its world here, which is why it must join the tree before it loads.
    const uint32_t id = sender->GetID();
    if (id == tvx::fourcc("SMTN")) {
        if (auto* block = dynamic_cast<SWsimulationinterface*>(sender)) block->setworld(world_);
    } else if (id == tvx::fourcc("MEBK")) {
        if (auto* block = dynamic_cast<CTvx_MotExpBlock*>(sender)) block->SetWorld(&world_->animruntime());
    } else if (id == tvx::fourcc("VEBK")) {
        if (auto* block = dynamic_cast<CTvx_VertExpBlock*>(sender)) block->SetWorld(&world_->animruntime());
    }
    return 0;
}
