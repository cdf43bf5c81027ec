// Reading and applying key info.
#include "anim/blocks/MotKeyInfo.h"

#include "anim/Limits.h"
#include "nodes/Motion.h"
#include "fileformat/records/HunkFile.h"

#include <algorithm>

bool CTvx_MotKeyInfo::Load(CTvx_HunkFile* file) {
    numbers_.clear();
    while (SWlistnode* g = groups_.getfirst()) groups_.remove(g);
    group_mode_ = 0;
    if (!file) return true;
    file->Get(group_mode_);
    int32_t count = 0;
    if (group_mode_ != 0) {
        // Each run takes 8 bytes: a count the record cannot hold is not believed.
        if (!file->GetCount(count, 8, INT32_MAX)) return true;
        // A size word may claim bytes the source does not have: stop at the first failed read,
        // so memory grows only with the bytes that arrive. A run that adds no number is not kept,
        // and once the numbers reach their cap no later run can add one: inside a decompressing
        // view, whose size bounds nothing, a record may hold hundreds of millions of runs.
        const int64_t runs = std::min<int64_t>(count, tvx::anim::kMaxKeyInfoRuns);
        for (int64_t i = 0; i < runs && file->IsError() == 0; ++i) {
            int32_t length = 0;
            uint32_t first = 0;
            file->Get(length);
            file->Get(first);
            if (length <= 0) continue;
            const int64_t room = tvx::anim::kMaxKeyInfoNumbers - int64_t(numbers_.size());
            if (room <= 0) break;
            auto* g = new CTvx_MotKeyInfoGroup();
            g->length = length;
            g->first = first;
            groups_.add(g);
            const int64_t take = std::min<int64_t>(g->length, room);
            // Frame numbers wrap as 32-bit unsigned values, as the runs were written.
            for (int64_t k = 0; k < take; ++k) numbers_.push_back(g->first + uint32_t(k));
        }
    } else {
        if (!file->GetCount(count, 4, INT32_MAX)) return true;
        // In pieces, so that memory grows only with the bytes that arrive.
        file->GetValues(numbers_, std::min<int64_t>(count, tvx::anim::kMaxKeyInfoNumbers));
    }
    return true;
}

void CTvx_MotKeyInfo::Apply(SWmotion* motion) const {
    if (!motion || numbers_.empty()) return;
    size_t i = 0;
    for (SWmotionkey* k = motion->getfirstkey(); k && i < numbers_.size(); k = k->getnext()) k->frame = numbers_[i++];
    motion->checktime();
}
