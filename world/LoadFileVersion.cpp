// The world's numeric load file version: the file header's four version digits read as a
// decimal number, which the action and node loaders compare with their thresholds.
#include "fileformat/Bytes.h"
#include "scene/Object.h"
#include "world/World.h"

uint32_t SWworld::GetLoadFileVersion() {
    if (loadfileversion_ == 0 && obj_) {
        char text[5];
        tvx::fourcc_chars(obj_->GetLoadFileVersion(), text);
        // Read as a base-10 number: the digits up to the first character that is not one.
        uint32_t v = 0;
        for (int i = 0; i < 4 && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + uint32_t(text[i] - '0');
        loadfileversion_ = v;
    }
    return loadfileversion_;
}
