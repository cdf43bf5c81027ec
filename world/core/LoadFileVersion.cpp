// The world's numeric load file version: the file header's four version digits read as a
// decimal number, which the action and node loaders compare with their thresholds.
#include "scene/Object.h"
#include "scene/RecordVersions.h"
#include "world/core/World.h"

uint32_t SWworld::GetLoadFileVersion() {
    if (loadfileversion_ == 0 && obj_) loadfileversion_ = tvx::scene::decimal_version(obj_->GetLoadFileVersion());
    return loadfileversion_;
}
