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
        // so memory grows only with the bytes that arrive.
        for (int32_t i = 0; i < count && file->IsError() == 0; ++i) {
            auto* g = new CTvx_MotKeyInfoGroup();
            file->Get(g->length);
            file->Get(g->first);
            groups_.add(g);
            const int64_t room = tvx::anim::kMaxKeyInfoNumbers - int64_t(numbers_.size());
            const int64_t take = std::min<int64_t>(g->length, room);
            // Frame numbers wrap as 32-bit unsigned values, as the runs were written.
            for (int64_t k = 0; k < take; ++k) numbers_.push_back(g->first + uint32_t(k));
        }
    } else {
        if (!file->GetCount(count, 4, INT32_MAX)) return true;
        const int64_t take = std::min<int64_t>(count, tvx::anim::kMaxKeyInfoNumbers);
        // In pieces, so that memory grows only with the bytes that arrive.
        constexpr int64_t kPiece = 4096;
        while (int64_t(numbers_.size()) < take) {
            const size_t at = numbers_.size();
            const int32_t n = int32_t(std::min<int64_t>(kPiece, take - int64_t(at)));
            numbers_.resize(at + size_t(n));
            const int32_t got = file->Get(numbers_.data() + at, n);
            if (got < n) {
                numbers_.resize(at + size_t(std::max(got, 0)));
                break;
            }
        }
    }
    return true;
}

void CTvx_MotKeyInfo::Apply(SWmotion* motion) const {
    if (!motion || numbers_.empty()) return;
    size_t i = 0;
    for (SWmotionkey* k = motion->getfirstkey(); k && i < numbers_.size(); k = k->getnext()) k->frame = numbers_[i++];
    motion->checktime();
}
