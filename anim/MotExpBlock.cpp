// The motion expression block's identity.
#include "anim/MotExpBlock.h"

#include "fileformat/Bytes.h"

namespace {
// Where the block stands among the world's containers when they are ordered for writing.
constexpr int32_t kMotExpBlockPriority = 150;
}  // namespace

CTvx_MotExpBlock::CTvx_MotExpBlock() {
    AddID(tvx::fourcc("MEBK"));
    SetPriority(kMotExpBlockPriority);
    SetSaveable(false);
}
